#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv {

// Appends a package's bytes to its partial file through a buffer, and moves a finished file into
// the download folder. The file is created honouring the umask; closing keeps it (it may be
// resumed later).
class PackageFileWriter {
  public:
    // Told of each block once it is in the file: where it starts, the buffer and how many of its
    // bytes were written. It may take the buffer's memory, leaving another (or none) in its place.
    using BlockWritten =
        std::function<void(std::uint64_t offset, std::vector<char>& block, std::size_t size)>;

    PackageFileWriter() = default;
    PackageFileWriter(const PackageFileWriter&) = delete;
    PackageFileWriter& operator=(const PackageFileWriter&) = delete;
    ~PackageFileWriter();  // closes without flushing

    // open(), restart(), write() and close() answer false when a system call failed, and keep
    // its errno for error().

    // Opens (creating) `path` and keeps only its first `keep` bytes; writing continues after them.
    // A file that was there already must be this user's alone (PrivateFolder::isOwnFile), else
    // EPERM: what another user can write could change after the digest has read it.
    bool open(const std::string& path, std::uint64_t keep);
    void setBlockWritten(BlockWritten blockWritten) { blockWritten_ = std::move(blockWritten); }
    // Cuts the file to nothing (a new response starts the body again).
    bool restart();
    bool write(const char* data, std::size_t size);
    // Bytes already in the file; the digest may read that far.
    std::uint64_t written() const { return written_; }
    // Bytes written or still buffered.
    std::uint64_t length() const { return written_ + used_; }
    // Writes the buffer out and closes. False when a write failed (the file keeps what it has).
    bool close();
    // The errno of the last failure since open() began (EBADF for a call without an open
    // file); 0 when none failed, or when open() found something other than a regular file.
    int error() const { return error_; }

    // Device and inode of the file open() opened.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };
    Identity identity() const { return identity_; }

    struct Publication {
        enum Outcome { Published, Replaced, Failed } outcome = Failed;
        int error = 0;  // Failed: the errno of the call that failed
    };
    // What becomes of a file already at the destination.
    enum class Existing {
        Replace,  // it is replaced, once the new file is complete
        Keep,     // it stays: the move fails with EEXIST
    };
    // Moves the file at `from` to `destination`: a rename, or a copy beside the destination and a
    // rename when the two lie on different file systems; `from` is gone afterwards. Durable
    // before it returns: the file's data reach the disk before it takes the name, and the
    // destination's folder (the name) after, so a crash or power cut never leaves a partial file
    // at `destination`. Replaced, moving nothing, when `from` is no longer the file `identity`
    // names (checked on a descriptor held across the move). Failed when it could not be moved
    // or made durable; `from` stays when it was not moved.
    static Publication publish(const std::string& from, Identity identity,
                               const std::string& destination, Existing existing);

    // Highest n of "name (n).ext" tried when other things stand in the way of a package's name.
    static constexpr int kMaxNameNumber = 100;
    struct NumberedPublication {
        Publication publication;
        std::string path;  // Published: where the file went
    };
    // publish() into `folder` under `name`, or else the first of its numbered names
    // (PackageFileName::numbered) where nothing stands and nothing comes in the way meanwhile.
    // With Existing::Replace a regular file at `name` itself (an earlier copy) is replaced; with
    // Keep nothing is. Failed without an errno when every name up to kMaxNameNumber is taken.
    static NumberedPublication publishNumbered(const std::string& from, Identity identity,
                                               const std::string& folder, const std::string& name,
                                               Existing existing);

  private:
    static constexpr std::size_t kBufferSize = 1 << 20;
    bool flush();
    bool failed(int error);  // keeps `error`; false

    int fd_ = -1;
    Identity identity_;
    std::uint64_t written_ = 0;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    BlockWritten blockWritten_;
    int error_ = 0;
};

}  // namespace orv
