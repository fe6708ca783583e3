/*
 * Computes a file's SHA-256 on a separate thread while the file is still growing, from blocks
 * handed over in memory where possible and from the file for the rest. start() launches run(),
 * written() announces new bytes and may give it a block, and finish() sets the final length and
 * waits for the result. changed_ wakes run() when there is something to do. Its position only
 * moves forward, so the bytes are hashed in file order whichever source they come from.
 */
#include "updater/services/StreamingDigest.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace orv {

namespace {
constexpr std::size_t kReadSize = 1 << 20;
}

// Destroying a std::thread that is still joinable ends the program, so the run is stopped and
// joined first.
StreamingDigest::~StreamingDigest() {
    cancel();
    join();
}

void StreamingDigest::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool StreamingDigest::start(const std::string& path, std::uint64_t written) {
    // The earlier run must have ended before the state below is reset, since it uses the same
    // fields.
    stopping_ = true;
    changed_.notify_all();
    join();
    if (cancelled_) {
        return false;
    }
    stopping_ = false;
    hashed_ = 0;
    readBack_ = 0;
    {
        std::lock_guard lock(mutex_);
        droppedAtStart_ = queued_.size();
        written_ = written;
        // No length is known yet; the largest value keeps run() waiting for more bytes until
        // finish() sets the real one.
        target_ = UINT64_MAX;
        failed_ = false;
        for (Block& block : queued_) {
            recycle(std::move(block.bytes));
        }
        queued_.clear();
    }
    thread_ = std::thread(&StreamingDigest::run, this, path);
    return true;
}

// The caller holds mutex_. Buffers beyond the limit are simply freed, which bounds the memory kept
// for reuse.
void StreamingDigest::recycle(std::vector<char> bytes) {
    if (spares_.size() <= kMaxQueuedBlocks) {
        spares_.push_back(std::move(bytes));
    }
}

void StreamingDigest::written(std::uint64_t offset, std::vector<char>& block, std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        written_ = offset + size;
        // With a full queue the block stays with the writer, which never waits for space; run()
        // later reads those bytes from the file.
        if (size > 0 && thread_.joinable() && !stopping_ && queued_.size() < kMaxQueuedBlocks) {
            queued_.push_back({offset, size, std::move(block)});
            // The writer gets an empty vector or a spare one in exchange, the spare saving a new
            // allocation.
            block.clear();
            if (!spares_.empty()) {
                block = std::move(spares_.back());
                spares_.pop_back();
            }
        }
    }
    changed_.notify_all();
}

void StreamingDigest::cancel() {
    // cancelled_ stays set and makes later calls of start() return false, while stopping_ ends the
    // present run.
    cancelled_ = true;
    stopping_ = true;
    changed_.notify_all();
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
    // A digest counts only when exactly `length` bytes went into it.
    if (failed_ || hashed_ != length) {
        return std::nullopt;
    }
    return digest_;
}

void StreamingDigest::run(std::string path) {
    const auto fail = [this] {
        std::lock_guard lock(mutex_);
        failed_ = true;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    if (fd < 0 || !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        if (fd >= 0) {
            ::close(fd);
        }
        return fail();
    }
    std::vector<unsigned char> buffer;  // for bytes read back from the file
    std::uint64_t position = 0;
    for (;;) {
        Block block;
        std::uint64_t limit = 0;
        {
            std::unique_lock lock(mutex_);
            // The last condition matters when everything was hashed before finish() was called:
            // written_ grows no further, yet the run has to end.
            changed_.wait(lock,
                          [&] { return stopping_ || written_ > position || position >= target_; });
            // Bytes already hashed cannot be taken out again, so having passed the target is a
            // failure.
            if (stopping_ || position > target_) {
                failed_ = true;
                break;
            }
            if (position == target_) {
                break;
            }
            // Blocks that end at or before the position have nothing left to hash.
            while (!queued_.empty() && queued_.front().offset + queued_.front().size <= position) {
                recycle(std::move(queued_.front().bytes));
                queued_.pop_front();
            }
            // If 100 bytes were there at the start and the first block lies at offset 100, limit
            // becomes 100: those bytes are read from the file, and the next round takes the block.
            if (!queued_.empty() && queued_.front().offset <= position) {
                block = std::move(queued_.front());
                queued_.pop_front();
            } else {
                // Up to the next block in memory; bytes before it were not handed over.
                limit = queued_.empty() ? written_ : queued_.front().offset;
            }
        }
        if (block.size > 0) {
            // Part of the block may be hashed already: at position 150, a block of 80 bytes at
            // offset 100 skips 50, hashes 30 and moves the position to 180. This runs without the
            // lock, so written() is not held up.
            const std::size_t skip = std::size_t(position - block.offset);
            const bool hashed =
                EVP_DigestUpdate(context.get(), block.bytes.data() + skip, block.size - skip) == 1;
            std::lock_guard lock(mutex_);
            recycle(std::move(block.bytes));
            if (!hashed) {
                failed_ = true;
                break;
            }
            position = block.offset + block.size;
            hashed_ = position;
            continue;
        }
        buffer.resize(kReadSize);
        // Looking at stopping_ before each read of at most kReadSize bytes lets a cancel take
        // effect within a long stretch.
        while (position < limit && !stopping_) {
            if (beforeReadBack_) {
                beforeReadBack_();
            }
            const std::size_t want =
                std::size_t(std::min<std::uint64_t>(limit - position, kReadSize));
            const ssize_t n = ::pread(fd, buffer.data(), want, off_t(position));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Reading nothing before the limit means the file is shorter than announced, which
            // fails the run like a read error.
            if (n <= 0 || EVP_DigestUpdate(context.get(), buffer.data(), std::size_t(n)) != 1) {
                ::close(fd);
                return fail();
            }
            position += std::uint64_t(n);
            hashed_ = position;
            readBack_ += std::uint64_t(n);
        }
    }
    ::close(fd);
    unsigned int length = 0;
    std::lock_guard lock(mutex_);
    // After a failure or a stop no digest is completed, and finish() returns nothing because
    // failed_ is set.
    if (!failed_ && (EVP_DigestFinal_ex(context.get(), digest_.data(), &length) != 1 ||
                     length != digest_.size())) {
        failed_ = true;
    }
}

}  // namespace orv
