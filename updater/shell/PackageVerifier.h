#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// Checks a stored package against the size and digest that the update service announced. The
// digest is SHA-256, written as 64 hexadecimal digits (either letter case).
class PackageVerifier {
  public:
    static bool verify(const std::string& path, std::uint64_t expectedSize,
                       const std::string& expectedHash);

    // Lower-case hexadecimal SHA-256 of a file's contents; nothing when it cannot be read.
    static std::optional<std::string> sha256Hex(const std::string& path);
};

}  // namespace orv
