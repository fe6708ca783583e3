#pragma once

#include "updater/services/digest/ResumableSha256.h"
#include "updater/services/signature/PackageSignature.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orv {

// SHA-256 of a file that another thread is still appending to, computed on a thread of its own
// so that the writer never waits for the digest. The writer hands over each block it has written
// (written()); the digest thread hashes the block from memory when it keeps up, and otherwise
// reads those bytes back from the file, as it does for bytes that were there before it started.
// A digest may continue from a state saved earlier instead of reading the kept bytes again.
// When the digest is the slower side (the writer keeps gaining on it), the writer's thread lowers
// its own priority once, so that the digest has a core of its own; a digest that keeps up leaves
// the writer as it is.
class StreamingDigest {
  public:
    // Blocks waiting to be hashed from memory; a block coming while this many wait is read back
    // from the file instead, so that a slow digest never holds the writer back.
    static constexpr std::size_t kMaxQueuedBlocks = 4;
    // The writer yields when, over this many bytes written, the digest fell further behind and
    // is at least half as many behind.
    static constexpr std::uint64_t kGainWindow = std::uint64_t(64) << 20;
    // How much the writer's thread raises its nice value then.
    static constexpr int kWriterYield = 5;

    StreamingDigest() = default;
    StreamingDigest(const StreamingDigest&) = delete;
    StreamingDigest& operator=(const StreamingDigest&) = delete;
    ~StreamingDigest();

    // (Re)starts hashing `path` from its first byte, or after the bytes `from` covers when it
    // covers no more than the `written` bytes that are there already. False when cancelled.
    bool start(const std::string& path, std::uint64_t written,
               const std::optional<ResumableSha256::State>& from = std::nullopt);
    // The writer has written the first `size` bytes of `block` at `offset` of the file. The digest
    // may keep the block's memory and leave a spare buffer (possibly empty) in its place. Called
    // on the writer's thread, whose priority it may lower.
    void written(std::uint64_t offset, std::vector<char>& block, std::size_t size);
    // Waits until exactly `length` bytes are hashed: their digest, or nothing after a read error,
    // a file shorter than that, or cancel().
    std::optional<PackageSignature::Digest> finish(std::uint64_t length);
    // After finish() gave nothing: the errno of the open() or read that failed; 0 otherwise (a
    // short file, cancel()).
    int error() const;
    // Ends the digest for good, without a result. Safe from any thread.
    void cancel();
    // Hashes on until `length` bytes (the file's length) are hashed, or until cancel() or a read
    // error, then ends for good and gives the state of the bytes hashed (see
    // ResumableSha256::state()); nothing after finish() or when it never started.
    std::optional<ResumableSha256::State> stop(std::uint64_t length);

    std::uint64_t hashed() const { return hashed_.load(); }
    // Runs on the digest thread before each read back from the file; set before start(). Tests
    // hold the digest back with it.
    void setBeforeReadBack(std::function<void()> hook) { beforeReadBack_ = std::move(hook); }
    // Of the bytes hashed since start() (a state it continued from left out), those read back from
    // the file rather than taken from a handed-over block.
    std::uint64_t readBack() const { return readBack_.load(); }
    // Blocks still waiting when the last start() began again (they belonged to the earlier body).
    std::size_t droppedAtStart() const { return droppedAtStart_.load(); }

  private:
    struct Block {
        std::uint64_t offset = 0;
        std::size_t size = 0;
        std::vector<char> bytes;
    };

    void run(std::string path);
    void join();
    void recycle(std::vector<char> bytes);  // with mutex_ held
    bool writerFallsAhead();                // with mutex_ held; true once

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    std::uint64_t written_ = 0;              // guarded by mutex_
    std::uint64_t target_ = UINT64_MAX;      // guarded by mutex_; set by finish()
    bool failed_ = false;                    // guarded by mutex_
    int error_ = 0;                          // guarded by mutex_; the errno that failed it
    bool keepsState_ = false;                // guarded by mutex_; stop(): no digest at the target
    std::deque<Block> queued_;               // guarded by mutex_; in file order
    std::uint64_t windowStart_ = 0;          // guarded by mutex_; written_ when the window began
    std::uint64_t lagAtWindowStart_ = 0;     // guarded by mutex_
    bool writerYielded_ = false;             // guarded by mutex_
    std::vector<std::vector<char>> spares_;  // guarded by mutex_
    PackageSignature::Digest digest_{};      // set by the digest thread before it ends
    ResumableSha256 sha_;                    // the digest thread's while it runs
    std::atomic<bool> stopping_{false};      // ends the current run (restart or cancel)
    std::atomic<bool> cancelled_{false};     // ends every run
    std::atomic<std::uint64_t> hashed_{0};
    std::atomic<std::uint64_t> readBack_{0};
    std::function<void()> beforeReadBack_;
    std::atomic<std::size_t> droppedAtStart_{0};
};

}  // namespace orv
