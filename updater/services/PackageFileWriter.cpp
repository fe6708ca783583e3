#include "updater/services/PackageFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orv {

PackageFileWriter::~PackageFileWriter() {
    discard();
}

bool PackageFileWriter::open(const std::string& folder, const std::string& fileName) {
    discard();
    destination_ = folder + "/" + fileName;
    std::string pattern = folder + "/." + fileName + ".XXXXXX.part";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    fd_ = ::mkostemps(path.data(), 5, O_CLOEXEC);
    if (fd_ < 0) {
        destination_.clear();
        return false;
    }
    temporaryPath_ = path.data();
    buffer_.resize(kBufferSize);
    used_ = 0;
    return true;
}

bool PackageFileWriter::restart() {
    if (fd_ < 0) {
        return false;
    }
    used_ = 0;
    return ::ftruncate(fd_, 0) == 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
}

bool PackageFileWriter::flush() {
    std::size_t done = 0;
    while (done < used_) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += std::size_t(n);
    }
    used_ = 0;
    return true;
}

bool PackageFileWriter::write(const char* data, std::size_t size) {
    if (fd_ < 0) {
        return false;
    }
    while (size > 0) {
        const std::size_t room = buffer_.size() - used_;
        const std::size_t chunk = size < room ? size : room;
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

bool PackageFileWriter::commit() {
    if (fd_ < 0) {
        return false;
    }
    // mkostemps creates the file private; a finished package is readable like any download.
    const bool flushed = flush() && ::fchmod(fd_, 0644) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed || std::rename(temporaryPath_.c_str(), destination_.c_str()) != 0) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
        return false;
    }
    temporaryPath_.clear();
    buffer_ = {};
    return true;
}

void PackageFileWriter::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    buffer_ = {};
    used_ = 0;
}

}  // namespace orv
