#include "updater/services/download/PackageFileWriter.h"

#include "updater/services/download/PackageFileName.h"
#include "updater/services/files/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace orv {

namespace {

// The most one write() call is given. Larger calls make Linux put the file into large page-cache
// folios, and on a hypervisor that takes back a guest's free memory each fresh large folio faults
// into the host: 1 GiB written in 1 MiB calls took 1.7-2.5 s of kernel time there, in 64 KiB
// calls 0.2-0.4 s.
constexpr std::size_t kWriteCall = 64 * 1024;

// 0, or the errno of the write that failed.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::min(size, kWriteCall));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += n;
        size -= std::size_t(n);
    }
    return 0;
}

// rename(), or with Existing::Keep one that fails with EEXIST where a file is: 0 or errno.
int moveTo(const char* from, const char* to, PackageFileWriter::Existing existing) {
    if (existing == PackageFileWriter::Existing::Keep) {
        if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
            return 0;
        }
        // A file system without it: the caller found the name free a moment ago.
        if (errno != EINVAL && errno != ENOSYS) {
            return errno;
        }
    }
    return std::rename(from, to) == 0 ? 0 : errno;
}

// Makes the names in the folder of `path` durable: 0 or errno.
int syncFolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// A hidden name beside `destination` for a file while it is not complete: ".NAME.XXXXXX.part".
std::string hiddenPattern(const std::string& destination) {
    const auto slash = destination.rfind('/');
    return destination.substr(0, slash + 1) + "." + destination.substr(slash + 1) + ".XXXXXX.part";
}

// Gives the open nameless file `fd` (O_TMPFILE) the name `destination`: 0 or errno. An earlier
// file there stays with Existing::Keep (EEXIST); with Existing::Replace the file first takes a
// hidden name of its own and is renamed over it.
int linkInto(int fd, const std::string& destination, PackageFileWriter::Existing existing) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, destination.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != EEXIST || existing == PackageFileWriter::Existing::Keep) {
        return errno;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string hidden = hiddenPattern(destination);
        for (std::size_t i = hidden.size() - 11; i < hidden.size() - 5; ++i) {
            hidden[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
        }
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return errno;
        }
        const int error = std::rename(hidden.c_str(), destination.c_str()) == 0 ? 0 : errno;
        if (error != 0) {
            ::unlink(hidden.c_str());
        }
        return error;
    }
    return EEXIST;
}

// Copies the open file `source` (status `info`) beside `destination`, makes the copy durable and
// gives it that name: 0, or the errno of the call that failed. Where the file system can, the
// copy has no name until it is whole (O_TMPFILE), so a crash meanwhile leaves nothing in the
// folder; elsewhere it is written under a hidden name and renamed.
int copyOver(int source, const struct stat& info, const std::string& destination,
             PackageFileWriter::Existing existing) {
    const std::string folder = destination.substr(0, destination.rfind('/') + 1);
    int target = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::string hidden;  // the copy's name while it is written, when it has one
    if (target < 0) {
        hidden = hiddenPattern(destination);
        target = ::mkostemps(hidden.data(), 5, O_CLOEXEC);
        if (target < 0) {
            return errno;
        }
    }
    int error = ::fchmod(target, info.st_mode & 0777) == 0 ? 0 : errno;
    std::vector<char> buffer(1 << 20);
    while (error == 0) {
        const ssize_t n = ::read(source, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = n == 0 ? 0 : errno;
            break;
        }
        error = writeAll(target, buffer.data(), std::size_t(n));
    }
    if (error == 0 && ::fsync(target) != 0) {
        error = errno;
    }
    if (error == 0 && hidden.empty()) {
        error = linkInto(target, destination, existing);
    }
    if (::close(target) != 0 && error == 0) {
        error = errno;
    }
    if (!hidden.empty()) {
        if (error == 0) {
            error = moveTo(hidden.c_str(), destination.c_str(), existing);
        }
        if (error != 0) {
            ::unlink(hidden.c_str());
        }
    }
    return error;
}

}  // namespace

PackageFileWriter::~PackageFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool PackageFileWriter::failed(int error) {
    error_ = error;
    return false;
}

bool PackageFileWriter::open(const std::string& path, std::uint64_t keep) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    error_ = 0;
    // 0666: the umask decides who else may read the package, as for any other download.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool made = fd_ >= 0;
    if (!made && errno == EEXIST) {
        // Not blocking on a FIFO; anything but a regular file is refused below.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    }
    if (fd_ < 0) {
        return failed(errno);
    }
    // Cuts only what lies beyond `keep`: a truncation to no length at all makes some file
    // systems start writing the whole file back as soon as it is closed.
    struct stat info {};
    errno = 0;  // stays 0 when the path is not a regular file
    const bool usable = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    // A file found there must be this user's alone: another user's, or one with a second name,
    // could be written by someone else after the digest has read it.
    const bool foreign =
        usable && !made && !PrivateFolder::isOwnFile(info, ::geteuid(), ::getegid());
    if (!usable || foreign ||
        (std::uint64_t(info.st_size) != keep && ::ftruncate(fd_, off_t(keep)) != 0) ||
        ::lseek(fd_, off_t(keep), SEEK_SET) < 0) {
        const int error = foreign ? EPERM : errno;
        ::close(fd_);
        fd_ = -1;
        return failed(error);
    }
    identity_ = {info.st_dev, info.st_ino};
    written_ = keep;
    used_ = 0;
    return true;
}

bool PackageFileWriter::restart() {
    if (fd_ < 0) {
        return failed(EBADF);
    }
    used_ = 0;
    written_ = 0;
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        return failed(errno);
    }
    return true;
}

bool PackageFileWriter::flush() {
    if (const int error = writeAll(fd_, buffer_.data(), used_); error != 0) {
        return failed(error);
    }
    const std::uint64_t offset = written_;
    written_ += used_;
    if (blockWritten_ && used_ > 0) {
        blockWritten_(offset, buffer_, used_);
    }
    used_ = 0;
    return true;
}

bool PackageFileWriter::write(const char* data, std::size_t size) {
    if (fd_ < 0) {
        return failed(EBADF);
    }
    while (size > 0) {
        if (buffer_.size() != kBufferSize) {
            buffer_.resize(kBufferSize);  // after open(), or the last one went to blockWritten_
        }
        const std::size_t chunk = std::min(size, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, data, chunk);
        used_ += chunk;
        data += chunk;
        size -= chunk;
        if (used_ == buffer_.size() && !flush()) {
            return false;
        }
    }
    return true;
}

bool PackageFileWriter::close() {
    if (fd_ < 0) {
        return failed(EBADF);
    }
    const bool flushed = flush();
    const bool closed = ::close(fd_) == 0;
    if (flushed && !closed) {
        failed(errno);
    }
    fd_ = -1;
    buffer_ = {};
    return flushed && closed;
}

PackageFileWriter::Publication PackageFileWriter::publish(const std::string& from,
                                                          Identity identity,
                                                          const std::string& destination,
                                                          Existing existing) {
    // The very file that was written and verified, held open from this check to the move.
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (source < 0) {
        return {Publication::Failed, errno};
    }
    struct stat info {};
    if (::fstat(source, &info) != 0) {
        const int error = errno;
        ::close(source);
        return {Publication::Failed, error};
    }
    if (!S_ISREG(info.st_mode) || Identity{info.st_dev, info.st_ino} != identity) {
        ::close(source);
        return {Publication::Replaced};
    }
    // Its data on disk before it takes the name (a rename), then the name (the folder).
    int error = ::fsync(source) == 0 ? 0 : errno;
    if (error == 0) {
        error = moveTo(from.c_str(), destination.c_str(), existing);
    }
    if (error == EXDEV) {
        error = copyOver(source, info, destination, existing);
        if (error == 0) {
            ::unlink(from.c_str());
        }
    }
    if (error == 0) {
        error = syncFolderOf(destination);
    }
    ::close(source);
    return error == 0 ? Publication{Publication::Published}
                      : Publication{Publication::Failed, error};
}

PackageFileWriter::NumberedPublication PackageFileWriter::publishNumbered(const std::string& from,
                                                                          Identity identity,
                                                                          const std::string& folder,
                                                                          const std::string& name,
                                                                          Existing existing) {
    for (int number = 1; number <= kMaxNameNumber; ++number) {
        const std::string path = folder + "/" + PackageFileName::numbered(name, number);
        struct stat status {};
        const bool taken = ::lstat(path.c_str(), &status) == 0;
        const bool earlierCopy =
            taken && existing == Existing::Replace && number == 1 && S_ISREG(status.st_mode);
        if (taken && !earlierCopy) {
            continue;
        }
        const Publication publication =
            publish(from, identity, path, earlierCopy ? Existing::Replace : Existing::Keep);
        if (publication.outcome == Publication::Failed &&
            (publication.error == EISDIR || publication.error == EEXIST)) {
            continue;  // something came in the way meanwhile
        }
        return {publication, publication.outcome == Publication::Published ? path : ""};
    }
    return {{Publication::Failed}, {}};
}

}  // namespace orv
