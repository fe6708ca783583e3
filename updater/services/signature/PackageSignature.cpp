/*
 * Checks Ed25519 signatures given as base64 text and computes SHA-256 digests, both through
 * OpenSSL's EVP interface. Verification first decodes key and signature strictly, then checks
 * their sizes, and only then builds OpenSSL objects from them. No state is kept between calls.
 */
#include "updater/services/signature/PackageSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace orv {

namespace {
constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}
}  // namespace

std::optional<std::vector<unsigned char>> PackageSignature::decodeBase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    // '=' is accepted only in the last two places and nothing may follow it: "QQ==" passes with a
    // padding of 2, "QQ=A" fails at the 'A'.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool inTail = i + 2 >= text.size();
        if (text[i] == '=' && inTail) {
            ++padding;
        } else if (!isBase64Character(text[i]) || padding > 0) {
            return std::nullopt;
        }
    }
    std::vector<unsigned char> bytes(text.size() / 4 * 3);
    // EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero
    // bytes, so the buffer has the full size first. "QQ==" gives 3 bytes, of which the resize
    // below keeps 1.
    const int written =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    if (written < 0 || std::size_t(written) != bytes.size()) {
        return std::nullopt;
    }
    bytes.resize(bytes.size() - padding);
    return bytes;
}

PackageSignature::Digest PackageSignature::sha256(const std::string& bytes) {
    Digest digest{};
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
    return digest;
}

bool PackageSignature::verify(const std::string& message, const std::string& signatureBase64,
                              const std::string& publicKeyBase64) {
    const auto key = decodeBase64(publicKeyBase64);
    const auto signature = decodeBase64(signatureBase64);
    if (!key || key->size() != kPublicKeySize || !signature ||
        signature->size() != kSignatureSize) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->data(), key->size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    // The order matters: both objects must exist before the context is set up, and that must
    // succeed before the check. The digest argument is null because Ed25519 does its own hashing.
    // Comparing with 1 keeps zero and negative error returns from counting as valid.
    return publicKey && context &&
           EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) == 1 &&
           EVP_DigestVerify(context.get(), signature->data(), signature->size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

}  // namespace orv
