#include "updater/services/digest/ResumableSha256.h"

// OpenSSL's EVP digests cannot hand out their state. Its low-level SHA-256 context (deprecated
// since OpenSSL 3, same block functions) is a plain struct whose chaining value and bit count can
// be read and set; this file is the only user of that API.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace orv {

ResumableSha256::ResumableSha256() : context_(std::make_unique<SHA256_CTX>()) {
    reset();
}

ResumableSha256::~ResumableSha256() = default;

void ResumableSha256::reset() {
    SHA256_Init(context_.get());
    finalized_ = false;
}

bool ResumableSha256::restore(const State& state) {
    reset();
    if (state.length % kBlockSize != 0 || state.length > UINT64_MAX / 8) {
        return false;
    }
    for (std::size_t i = 0; i < state.words.size(); ++i) {
        context_->h[i] = state.words[i];
    }
    const std::uint64_t bits = state.length * 8;
    context_->Nl = static_cast<SHA_LONG>(bits & 0xFFFFFFFFu);
    context_->Nh = static_cast<SHA_LONG>(bits >> 32);
    return true;
}

void ResumableSha256::update(const void* data, std::size_t size) {
    SHA256_Update(context_.get(), data, size);
}

PackageSignature::Digest ResumableSha256::final() {
    PackageSignature::Digest digest{};
    SHA256_Final(digest.data(), context_.get());
    finalized_ = true;
    return digest;
}

std::uint64_t ResumableSha256::length() const {
    return ((std::uint64_t(context_->Nh) << 32) | context_->Nl) / 8;
}

std::optional<ResumableSha256::State> ResumableSha256::state() const {
    if (finalized_) {
        return std::nullopt;
    }
    State state;
    state.length = length() - context_->num;
    for (std::size_t i = 0; i < state.words.size(); ++i) {
        state.words[i] = std::uint32_t(context_->h[i]);
    }
    return state;
}

}  // namespace orv
