#pragma once

#include "updater/services/PackageSignature.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orv {

// SHA-256 of a file that another thread is still appending to, computed on a thread of its own
// so that the writer never waits for the digest. The writer announces how many bytes of the file
// are written (grownTo); the digest thread reads them back and hashes them.
class StreamingDigest {
  public:
    StreamingDigest() = default;
    StreamingDigest(const StreamingDigest&) = delete;
    StreamingDigest& operator=(const StreamingDigest&) = delete;
    ~StreamingDigest();

    // (Re)starts hashing `path` from its first byte; `written` bytes are there already. False when
    // cancelled.
    bool start(const std::string& path, std::uint64_t written);
    // The first `written` bytes of the file may be read.
    void grownTo(std::uint64_t written);
    // Waits until exactly `length` bytes are hashed: their digest, or nothing after a read error,
    // a file shorter than that, or cancel().
    std::optional<PackageSignature::Digest> finish(std::uint64_t length);
    // Ends the digest for good, without a result. Safe from any thread.
    void cancel();

    std::uint64_t hashed() const { return hashed_.load(); }

  private:
    void run(std::string path);
    void join();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    std::uint64_t announced_ = 0;         // the writer's thread only
    std::uint64_t written_ = 0;           // guarded by mutex_
    std::uint64_t target_ = UINT64_MAX;   // guarded by mutex_; set by finish()
    bool failed_ = false;                 // guarded by mutex_
    PackageSignature::Digest digest_{};   // set by the digest thread before it ends
    std::atomic<bool> stopping_{false};   // ends the current run (restart or cancel)
    std::atomic<bool> cancelled_{false};  // ends every run
    std::atomic<std::uint64_t> hashed_{0};
};

}  // namespace orv
