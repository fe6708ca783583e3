#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orv::sim {

// SHA-256 of a file's contents.
class FileDigest {
  public:
    // Lower-case hexadecimal digest and the file's size; nothing when the file cannot be read.
    struct Result {
        std::string sha256;
        std::uint64_t size = 0;
    };
    static std::optional<Result> sha256(const std::string& path);
};

}  // namespace orv::sim
