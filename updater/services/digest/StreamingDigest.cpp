/*
 * Hashes a growing file on a second thread, from blocks the writer hands over and, where none was
 * kept, from the file itself. start() launches run(), written() feeds it, and finish() or stop()
 * sets the target length and joins the thread. The mutex guards the queue, the target and the
 * outcome, while the hasher is used without it and therefore only by run() or after a join.
 */
#include "updater/services/digest/StreamingDigest.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orv {

namespace {
constexpr std::size_t kReadSize = 1 << 20;
}

StreamingDigest::~StreamingDigest() {
    cancel();
    join();
}

void StreamingDigest::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

// The earlier run has to be joined before the hasher is touched, because run() uses it without the
// lock.
bool StreamingDigest::start(const std::string& path, std::uint64_t written,
                            const std::optional<ResumableSha256::State>& from) {
    stopping_ = true;
    changed_.notify_all();
    join();
    if (cancelled_) {
        return false;
    }
    stopping_ = false;
    // A state that covers more than the bytes present cannot belong to this body, so hashing
    // begins at zero.
    if (!from || from->length > written || !sha_.restore(*from)) {
        sha_.reset();
    }
    hashed_ = sha_.length();
    readBack_ = 0;
    {
        std::lock_guard lock(mutex_);
        droppedAtStart_ = queued_.size();
        written_ = written;
        windowStart_ = written;
        // Bytes that were in the file beforehand count as the starting lag: with 300 MiB kept and
        // none hashed, the writer yields only if the lag grows beyond 300 MiB.
        lagAtWindowStart_ = written - hashed_;
        target_ = UINT64_MAX;
        failed_ = false;
        error_ = 0;
        keepsState_ = false;
        for (Block& block : queued_) {
            recycle(std::move(block.bytes));
        }
        queued_.clear();
    }
    thread_ = std::thread(&StreamingDigest::run, this, path);
    return true;
}

// Holds at most kMaxQueuedBlocks + 1 spare buffers, which is five; the memory of a further one is
// freed.
void StreamingDigest::recycle(std::vector<char> bytes) {
    if (spares_.size() <= kMaxQueuedBlocks) {
        spares_.push_back(std::move(bytes));
    }
}

// Judges once per window of kGainWindow bytes. If 64 MiB were written from an empty start and 20
// MiB hashed, the lag of 44 MiB has grown and reaches the 32 MiB limit, so the writer yields; with
// 40 MiB hashed the lag is 24 MiB and a new window begins.
bool StreamingDigest::writerFallsAhead() {
    if (writerYielded_ || written_ < windowStart_ + kGainWindow) {
        return false;
    }
    const std::uint64_t hashed = hashed_.load();
    const std::uint64_t lag = written_ > hashed ? written_ - hashed : 0;
    writerYielded_ = lag > lagAtWindowStart_ && lag >= kGainWindow / 2;
    windowStart_ = written_;
    lagAtWindowStart_ = lag;
    return writerYielded_;
}

// The new end of the file is recorded even when the block is not queued; run() then sees a gap
// before the next queued block and reads it back. A block that is not queued stays with the
// caller.
void StreamingDigest::written(std::uint64_t offset, std::vector<char>& block, std::size_t size) {
    bool yield = false;
    {
        std::lock_guard lock(mutex_);
        written_ = offset + size;
        yield = thread_.joinable() && writerFallsAhead();
        if (size > 0 && thread_.joinable() && !stopping_ && queued_.size() < kMaxQueuedBlocks) {
            queued_.push_back({offset, size, std::move(block)});
            block.clear();
            if (!spares_.empty()) {
                block = std::move(spares_.back());
                spares_.pop_back();
            }
        }
    }
    changed_.notify_all();
    if (yield) {
        // getpriority() may return -1 as a genuine nice value, so only errno tells a failure. A
        // nice value of 16 would become 21 and is held at 19.
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, ::gettid());
        if (errno == 0) {
            ::setpriority(PRIO_PROCESS, ::gettid(), std::min(nice + kWriterYield, 19));
        }
    }
}

void StreamingDigest::cancel() {
    cancelled_ = true;
    stopping_ = true;
    changed_.notify_all();
}

// Setting keepsState_ makes run() leave the hasher unfinalized at the target, since state() gives
// nothing after final().
std::optional<ResumableSha256::State> StreamingDigest::stop(std::uint64_t length) {
    if (!thread_.joinable()) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex_);
        written_ = length;
        target_ = length;
        keepsState_ = true;
    }
    changed_.notify_all();
    join();
    // Only after the join: cancelling earlier would end the run before it reached the target. From
    // here on start() refuses.
    cancel();
    return sha_.state();
}

std::optional<PackageSignature::Digest> StreamingDigest::finish(std::uint64_t length) {
    if (!thread_.joinable()) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(mutex_);
        written_ = length;
        target_ = length;
    }
    changed_.notify_all();
    join();
    std::lock_guard lock(mutex_);
    if (failed_ || hashed_ != length) {
        return std::nullopt;
    }
    return digest_;
}

int StreamingDigest::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void StreamingDigest::run(std::string path) {
    const auto fail = [this](int error) {
        std::lock_guard lock(mutex_);
        failed_ = true;
        error_ = error;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return fail(errno);
    }
    std::vector<unsigned char> buffer;  // for bytes read back from the file
    std::uint64_t position = sha_.length();
    for (;;) {
        Block block;
        std::uint64_t limit = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock,
                          [&] { return stopping_ || written_ > position || position >= target_; });
            // Having hashed more than the target also fails, because bytes cannot be taken out of
            // the hash again.
            if (stopping_ || position > target_) {
                failed_ = true;
                break;
            }
            if (position == target_) {
                break;
            }
            while (!queued_.empty() && queued_.front().offset + queued_.front().size <= position) {
                recycle(std::move(queued_.front().bytes));
                queued_.pop_front();
            }
            if (!queued_.empty() && queued_.front().offset <= position) {
                block = std::move(queued_.front());
                queued_.pop_front();
            } else {
                // Up to the next block in memory; bytes before it were not handed over.
                limit = queued_.empty() ? written_ : queued_.front().offset;
            }
        }
        if (block.size > 0) {
            // A block may begin before the position: with offset 100, size 50 and position 120,
            // the first 20 bytes are skipped and 30 are hashed.
            const std::size_t skip = std::size_t(position - block.offset);
            sha_.update(block.bytes.data() + skip, block.size - skip);
            std::lock_guard lock(mutex_);
            recycle(std::move(block.bytes));
            position = block.offset + block.size;
            hashed_ = position;
            continue;
        }
        buffer.resize(kReadSize);
        while (position < limit && !stopping_) {
            if (beforeReadBack_) {
                beforeReadBack_();
            }
            const std::size_t want =
                std::size_t(std::min<std::uint64_t>(limit - position, kReadSize));
            // A read may return fewer bytes than wanted; the loop then goes on from the new
            // position.
            const ssize_t n = ::pread(fd, buffer.data(), want, off_t(position));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the file ended before bytes reported as written, which is a failure with
            // error 0.
            if (n <= 0) {
                const int error = n < 0 ? errno : 0;
                ::close(fd);
                return fail(error);
            }
            sha_.update(buffer.data(), std::size_t(n));
            position += std::uint64_t(n);
            hashed_ = position;
            readBack_ += std::uint64_t(n);
        }
    }
    ::close(fd);
    std::lock_guard lock(mutex_);
    if (!failed_ && !keepsState_) {
        digest_ = sha_.final();
    }
}

}  // namespace orv
