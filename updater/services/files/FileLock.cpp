#include "updater/services/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace orv {

FileLock::~FileLock() {
    release();
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      removeOnRelease_(std::move(other.removeOnRelease_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        removeOnRelease_ = std::move(other.removeOnRelease_);
    }
    return *this;
}

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` names the file open as `fd`.
bool pathNames(const std::string& path, int fd) {
    struct stat atPath {};
    struct stat open {};
    return ::lstat(path.c_str(), &atPath) == 0 && ::fstat(fd, &open) == 0 && sameFile(atPath, open);
}

// Takes the exclusive lock on `fd` without waiting; on failure closes `fd` and says why, leaving
// errno as flock() set it.
FileLock::Result lockOrClose(int fd) {
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        return FileLock::Result::Locked;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return error == EWOULDBLOCK ? FileLock::Result::Busy : FileLock::Result::Failed;
}

}  // namespace

FileLock::Result FileLock::failed(int error) {
    error_ = error;
    return Result::Failed;
}

FileLock::Result FileLock::tryLock(const std::string& path) {
    release();
    error_ = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return failed(errno);
    }
    const Result result = lockOrClose(fd);
    if (result == Result::Locked) {
        fd_ = fd;
    }
    return result == Result::Failed ? failed(errno) : result;
}

FileLock::Result FileLock::tryLockPrivateFile(const std::string& path, bool removeOnRelease) {
    release();
    error_ = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd =
            ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            return failed(errno);
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0) {
            const int error = errno;
            ::close(fd);
            return failed(error);
        }
        if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1 ||
            (status.st_mode & 077) != 0) {
            // Others may hold it open: made afresh instead of changed. Removed only while the path
            // still names it, so that a fresh file another launch just made stays.
            const bool named = pathNames(path, fd);
            ::close(fd);
            if (named && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
                return failed(errno);
            }
            continue;
        }
        if (const Result result = lockOrClose(fd); result != Result::Locked) {
            return result == Result::Failed ? failed(errno) : result;
        }
        // The holder before may have removed the file between this open and this lock.
        if (!pathNames(path, fd)) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        if (removeOnRelease) {
            removeOnRelease_ = path;
        }
        return Result::Locked;
    }
    return Result::Failed;
}

void FileLock::release() {
    if (fd_ >= 0) {
        // Removed while still locked, so that whoever opened it meanwhile sees it gone and tries
        // again on a fresh file.
        if (!removeOnRelease_.empty() && pathNames(removeOnRelease_, fd_)) {
            ::unlink(removeOnRelease_.c_str());
        }
        ::close(fd_);  // closing the only descriptor drops the lock
        fd_ = -1;
    }
    removeOnRelease_.clear();
}

}  // namespace orv
