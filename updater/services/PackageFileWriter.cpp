/*
 * Gathers a package's bytes in a buffer, writes them to a file block by block and later moves the
 * finished file over its destination. write() fills the buffer and flush() empties it, passing
 * each written block on to blockWritten_ when one is set. The last, partly filled block reaches
 * the file only in close(), so the result of close() matters as much as that of write(). publish()
 * works from a path and an expected identity, and turns to copyOver() when the two paths lie on
 * different file systems.
 */
#include "updater/services/PackageFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orv {

namespace {

// write() may take fewer bytes than asked, so the loop goes on from where it stopped; a signal
// that interrupts it is no failure.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Copies the open file `source` (status `info`) into a new hidden file beside `destination` and
// renames that over it.
bool copyOver(int source, const struct stat& info, const std::string& destination) {
    // Without a slash rfind() gives npos, and npos + 1 wraps to 0: the folder part is then empty
    // and the whole string is the name. "/a/b.pkg" becomes "/a/.b.pkg.XXXXXX.part".
    const auto slash = destination.rfind('/');
    std::string pattern =
        destination.substr(0, slash + 1) + "." + destination.substr(slash + 1) + ".XXXXXX.part";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // The 5 is the length of ".part", which follows the six X's; the two must change together.
    // Being in the destination's folder keeps the later rename within one file system.
    const int target = ::mkostemps(path.data(), 5, O_CLOEXEC);
    // mkostemps() creates the file for its owner only, so the source's permission bits are carried
    // over here.
    bool ok = target >= 0 && ::fchmod(target, info.st_mode & 0777) == 0;
    std::vector<char> buffer(1 << 20);
    while (ok) {
        const ssize_t n = ::read(source, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Zero bytes mean the end of the file, a negative count a read error.
            ok = n == 0;
            break;
        }
        ok = writeAll(target, buffer.data(), std::size_t(n));
    }
    if (target >= 0) {
        // close() stands first so that it runs even after a failed copy, and an error it reports
        // still prevents the rename.
        ok = ::close(target) == 0 && ok;
        ok = ok && std::rename(path.data(), destination.c_str()) == 0;
        if (!ok) {
            ::unlink(path.data());
        }
    }
    return ok;
}

}  // namespace

PackageFileWriter::~PackageFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool PackageFileWriter::open(const std::string& path, std::uint64_t keep) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    // 0666: the umask decides who else may read the package, as for any other download.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) {
        return false;
    }
    // Cuts only what lies beyond `keep`: a truncation to no length at all makes some file
    // systems start writing the whole file back as soon as it is closed.
    struct stat info {};
    // `keep` should not exceed the file's present length: ftruncate() would fill the difference
    // with zero bytes.
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) ||
        (std::uint64_t(info.st_size) != keep && ::ftruncate(fd_, off_t(keep)) != 0) ||
        ::lseek(fd_, off_t(keep), SEEK_SET) < 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    identity_ = {info.st_dev, info.st_ino};
    written_ = keep;
    used_ = 0;
    return true;
}

bool PackageFileWriter::restart() {
    if (fd_ < 0) {
        return false;
    }
    used_ = 0;
    written_ = 0;
    // Truncating leaves the file offset where it was; without the seek the next write would leave
    // a gap at the start.
    return ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
}

bool PackageFileWriter::flush() {
    if (!writeAll(fd_, buffer_.data(), used_)) {
        return false;
    }
    // The block's position is taken before written_ moves on: after open() with `keep` 100, a
    // first flush of 50 bytes reports offset 100 and leaves written_ at 150.
    const std::uint64_t offset = written_;
    written_ += used_;
    if (blockWritten_ && used_ > 0) {
        // The callback gets the buffer itself and may take its storage, which is why write()
        // checks the size on each round.
        blockWritten_(offset, buffer_, used_);
    }
    used_ = 0;
    return true;
}

bool PackageFileWriter::write(const char* data, std::size_t size) {
    if (fd_ < 0) {
        return false;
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
        return false;
    }
    // A failed flush must not skip closing the descriptor, so both results are kept and joined at
    // the end.
    const bool flushed = flush();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    buffer_ = {};
    return flushed && closed;
}

PackageFileWriter::Publication PackageFileWriter::publish(const std::string& from,
                                                          Identity identity,
                                                          const std::string& destination) {
    // The very file that was written and verified, held open from this check to the move.
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat info {};
    if (source < 0 || ::fstat(source, &info) != 0) {
        if (source >= 0) {
            ::close(source);
        }
        return Publication::Failed;
    }
    // Another file now standing under the same path has a different device or inode number; it is
    // reported and left where it is.
    if (!S_ISREG(info.st_mode) || Identity{info.st_dev, info.st_ino} != identity) {
        ::close(source);
        return Publication::Replaced;
    }
    bool moved = std::rename(from.c_str(), destination.c_str()) == 0;
    // rename() cannot cross file systems; only that error leads to a copy, after which the source
    // is removed.
    if (!moved && errno == EXDEV) {
        moved = copyOver(source, info, destination);
        const int error = errno;
        if (moved) {
            ::unlink(from.c_str());
        }
        errno = error;
    }
    // close() may change errno, so the value left by the move is put back for the caller.
    const int error = errno;
    ::close(source);
    errno = error;
    return moved ? Publication::Published : Publication::Failed;
}

}  // namespace orv
