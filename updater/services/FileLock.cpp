/*
 * Owns the one descriptor that carries a flock: a non-negative fd_ means the lock is held, and
 * moving an object hands the descriptor over so that just one owner closes it.
 */
#include "updater/services/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace orv {

FileLock::~FileLock() {
    release();
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock::Result FileLock::tryLock(const std::string& path) {
    release();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return Result::Failed;
    }
    int locked = 0;
    // A signal may interrupt flock, so EINTR is tried again; LOCK_NB keeps the retry from waiting.
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // errno is read before close(), which may overwrite it.
        const Result result = errno == EWOULDBLOCK ? Result::Busy : Result::Failed;
        ::close(fd);
        return result;
    }
    fd_ = fd;
    return Result::Locked;
}

void FileLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the only descriptor drops the lock
        fd_ = -1;
    }
}

}  // namespace orv
