#pragma once

#include "updater/services/failure/FailureReason.h"
#include "updater/services/signature/PackageSignature.h"

#include <cstdint>
#include <string>

namespace orv {

// What a downloaded package must be, as the version record announced it (and, with signing keys,
// its verified signature vouched for): its size and its SHA-256 digest (64 hexadecimal digits,
// either letter case). A record without a hash accepts nothing.
class PackageVerdict {
  public:
    PackageVerdict() = default;
    PackageVerdict(std::uint64_t size, std::string hash);

    // None for the announced package; else WrongSize or DigestMismatch.
    FailureReason::Kind rejection(std::uint64_t size, const PackageSignature::Digest& digest) const;

    std::uint64_t size() const { return size_; }
    const std::string& hash() const { return hash_; }

    static std::string hex(const PackageSignature::Digest& digest);

  private:
    std::uint64_t size_ = 0;
    std::string hash_;
};

}  // namespace orv
