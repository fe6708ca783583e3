#pragma once

#include "updater/services/FailureReason.h"
#include "updater/services/PackageSignature.h"

#include <cstdint>
#include <string>

namespace orv {

// What a downloaded package must be, as the version record announced it: its size, its SHA-256
// digest (64 hexadecimal digits, either letter case) and, when a signing key is configured, an
// Ed25519 signature of that digest. A record without a hash accepts nothing.
class PackageVerdict {
  public:
    PackageVerdict() = default;
    // `signingKey`: base64 raw public key; empty accepts packages without looking at `sign`.
    PackageVerdict(std::uint64_t size, std::string hash, std::string sign, std::string signingKey);

    // None for the announced package; else WrongSize, DigestMismatch or BadSignature.
    FailureReason::Kind rejection(std::uint64_t size, const PackageSignature::Digest& digest) const;

    std::uint64_t size() const { return size_; }
    const std::string& hash() const { return hash_; }

    static std::string hex(const PackageSignature::Digest& digest);

  private:
    std::uint64_t size_ = 0;
    std::string hash_;
    std::string sign_;
    std::string signingKey_;
};

}  // namespace orv
