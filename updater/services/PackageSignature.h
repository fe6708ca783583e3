#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// Ed25519 signatures over a package's SHA-256 digest, checked with OpenSSL. Pure functions.
class PackageSignature {
  public:
    using Digest = std::array<unsigned char, 32>;

    // True when `signatureBase64` is a valid Ed25519 signature of the 32 digest bytes under the
    // raw 32-byte public key `publicKeyBase64`. Anything malformed is simply not valid.
    static bool verify(const Digest& digest, const std::string& signatureBase64,
                       const std::string& publicKeyBase64);

    // Strict base64 (standard alphabet, padded, no blanks); nothing when malformed.
    static std::optional<std::vector<unsigned char>> decodeBase64(const std::string& text);
};

}  // namespace orv
