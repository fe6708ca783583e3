/*
 * Compares a package's measured size and digest with the expected ones and names the first
 * mismatch, size before digest.
 */
#include "updater/services/signature/PackageVerdict.h"

#include <strings.h>

namespace orv {

PackageVerdict::PackageVerdict(std::uint64_t size, std::string hash)
    : size_(size), hash_(std::move(hash)) {}

std::string PackageVerdict::hex(const PackageSignature::Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        // High half first: 0x3f becomes "3f".
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0xF]);
    }
    return text;
}

FailureReason::Kind PackageVerdict::rejection(std::uint64_t size,
                                              const PackageSignature::Digest& digest) const {
    if (size != size_) {
        return FailureReason::WrongSize;
    }
    // The length test must come first: strncasecmp compares only as many characters as `hash_`
    // has, so an empty or shortened hash could otherwise match.
    if (hash_.size() != digest.size() * 2 ||
        strncasecmp(hash_.c_str(), hex(digest).c_str(), hash_.size()) != 0) {
        return FailureReason::DigestMismatch;
    }
    return FailureReason::None;
}

}  // namespace orv
