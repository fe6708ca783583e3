#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// The package's SHA-256 digest, and Ed25519 signatures (of the signed offer that announces the
// package), checked with OpenSSL. Pure functions.
class PackageSignature {
  public:
    using Digest = std::array<unsigned char, 32>;

    // True when `signatureBase64` is a valid Ed25519 signature of `message` under the raw 32-byte
    // public key `publicKeyBase64`. Anything malformed is simply not valid.
    static bool verify(const std::string& message, const std::string& signatureBase64,
                       const std::string& publicKeyBase64);

    // The SHA-256 digest of `bytes`.
    static Digest sha256(const std::string& bytes);

    // Strict base64 (standard alphabet, padded, no blanks); nothing when malformed.
    static std::optional<std::vector<unsigned char>> decodeBase64(const std::string& text);
};

}  // namespace orv
