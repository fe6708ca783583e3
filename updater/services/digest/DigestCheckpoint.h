#pragma once

#include "updater/services/digest/ResumableSha256.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// A digest's state saved beside the partial file it covers, bound to that file as it was when
// the state was taken: the state counts only while the file is still that file, unchanged.
class DigestCheckpoint {
  public:
    // What tells one file, in one version of its content, from another.
    struct FileStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };

    static std::string encode(const FileStamp& file, const ResumableSha256::State& state);
    // The state `bytes` hold when they are whole and intact, were taken of the file `current`
    // stamps, and cover whole blocks of it; nothing otherwise.
    static std::optional<ResumableSha256::State> decode(const std::string& bytes,
                                                        const FileStamp& current);
};

}  // namespace orv
