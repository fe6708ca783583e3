#pragma once

#include <string>

namespace orv {

// An exclusive advisory lock (flock) on an existing file or folder, held while the object lives.
// Two locks on the same one conflict whether they are taken in one process or in two.
class FileLock {
  public:
    enum class Result { Locked, Busy, Failed };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on `path` without waiting: Busy when another lock holds it, Failed when it
    // cannot be opened. A lock held before is given up either way.
    Result tryLock(const std::string& path);
    // The same on a lock file in a private folder (PrivateFolder), made (0600) when missing. A lock
    // on a file is a lock for anyone who can open it: a file there that another user could have
    // opened (not a regular file of this user with one name and no access for others) is replaced
    // by a fresh one first, so that a descriptor opened on it earlier holds nothing. With
    // `removeOnRelease` the holder removes the file when it lets go.
    Result tryLockPrivateFile(const std::string& path, bool removeOnRelease);
    bool held() const { return fd_ >= 0; }
    // The errno of the call that made the last tryLock() or tryLockPrivateFile() answer Failed;
    // 0 after Locked or Busy, or after too many files replaced in turn.
    int error() const { return error_; }

  private:
    void release();
    Result failed(int error);  // keeps `error`; Failed

    int fd_ = -1;
    int error_ = 0;
    std::string removeOnRelease_;  // the path to remove on release, when it still names fd_
};

}  // namespace orv
