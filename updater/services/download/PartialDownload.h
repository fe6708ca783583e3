#pragma once

#include "updater/services/digest/ResumableSha256.h"
#include "updater/services/files/FileLock.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// The resumable part of one package's download, kept in a private cache folder: `<key>.part`
// holds the bytes received so far and `<key>.validator` the If-Range value (the server's strong
// ETag, else its Last-Modified date) that guards them, and `<key>.sha256` the digest's state of
// those bytes (DigestCheckpoint), so that a resumed digest need not read them again. The key stands
// for the package's identity (its digest, else its address), so a later attempt at the same package
// finds them again. One download at a time uses the folder: a lock on the file `download.lock` in
// it is held from `prepare` until `unlock` or until the object goes (and the file with it). Only
// files of this user alone count (PrivateFolder::isOwnFile): another user's, or one with a second
// name, is removed by `prepare`, and a digest state is taken only from such a file.
class PartialDownload {
  public:
    enum class Preparation { Ready, NoFolder, Busy };

    PartialDownload() = default;
    PartialDownload(std::string folder, const std::string& identity);

    // Creates the folder (mode 0700), takes its lock and removes the partial data of every other
    // package, and this package's files that are not this user's alone. NoFolder when the folder is
    // not private (another user's, a link, or writable by group or others: see PrivateFolder); Busy
    // when another download holds the lock.
    Preparation prepare();
    // The errno of the call that made prepare() answer NoFolder; 0 when none failed (a folder
    // that is not private).
    int error() const { return error_; }

    const std::string& dataPath() const { return dataPath_; }
    // Bytes that may be resumed: the partial file's length when a validator guards it and it is
    // shorter than `limit` (0: no limit); otherwise 0, and nothing is resumed.
    std::uint64_t resumableLength(std::uint64_t limit) const;
    // The If-Range value saved with the data; empty when none.
    std::string validator() const;
    // Keeps the validator of the response being received; without one the data cannot be resumed.
    void saveValidator(const std::string& etag, const std::string& lastModified) const;
    // Keeps the digest's state of the data as it is now; nothing when there is no data.
    void saveDigestState(const ResumableSha256::State& state) const;
    // The kept digest state, when it was taken of the data as it is now; the saved state is gone
    // afterwards either way.
    std::optional<ResumableSha256::State> takeDigestState() const;
    // Removes the data, its validator and its digest state.
    void remove() const;
    // Lets the next download use the folder.
    void unlock() { lock_ = FileLock(); }

  private:
    std::string folder_;
    std::string key_;
    std::string dataPath_;
    std::string validatorPath_;
    std::string digestPath_;
    FileLock lock_;
    int error_ = 0;
};

}  // namespace orv
