#include "tools/package_signer/PackageSigner.h"

#include "updater/versioncheck/OfferText.h"
#include "updater/versioncheck/ReplyProof.h"

#include <openssl/pem.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace orv::sim {

namespace {

std::string base64(const unsigned char* data, std::size_t size) {
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data,
                                       static_cast<int>(size));
    text.resize(std::size_t(length));
    return text;
}

}  // namespace

std::optional<PackageSigner> PackageSigner::load(const std::string& privateKeyPath) {
    FILE* file = std::fopen(privateKeyPath.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (key == nullptr) {
        return std::nullopt;
    }
    if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        return std::nullopt;
    }
    return PackageSigner(key);
}

bool PackageSigner::generate(const std::string& path) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (key == nullptr) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    const bool written = file != nullptr && PEM_write_PrivateKey(file, key, nullptr, nullptr, 0,
                                                                 nullptr, nullptr) == 1;
    const bool closed = file != nullptr ? std::fclose(file) == 0 : (fd >= 0 && ::close(fd) == 0);
    EVP_PKEY_free(key);
    return written && closed;
}

std::string PackageSigner::sign(const std::string& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t size = sizeof signature;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
        return {};
    }
    return base64(signature, size);
}

std::string PackageSigner::signOffer(const std::string& version, std::uint64_t size,
                                     const std::string& sha256Hex, const std::string& file,
                                     const std::string& notes) const {
    const auto text = OfferText::build(version, size, sha256Hex, file, notes);
    return text ? sign(*text) : std::string();
}

std::string PackageSigner::signReply(const std::string& requestBody, const std::string& replyBody,
                                     const std::string& nonce) const {
    return sign(ReplyProof::text(requestBody, replyBody, nonce));
}

std::string PackageSigner::publicKeyBase64() const {
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key_.get(), raw, &length) != 1) {
        return {};
    }
    return base64(raw, length);
}

}  // namespace orv::sim
