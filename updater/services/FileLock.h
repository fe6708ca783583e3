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
    bool held() const { return fd_ >= 0; }

  private:
    void release();

    int fd_ = -1;
};

}  // namespace orv
