#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orv::sim {

// Signs the way the update service does: the reply's "Sign" is the base64 Ed25519 signature over
// the offer text (see updater/versioncheck/OfferText.h), made with the offline signing key; its
// X-Orv-Proof header one over the proof text (updater/versioncheck/ReplyProof.h), made with the
// online reply key. The private key is a PEM file (PKCS#8).
class PackageSigner {
  public:
    // Nothing when the file cannot be read or holds no Ed25519 private key.
    static std::optional<PackageSigner> load(const std::string& privateKeyPath);
    // Writes a new private key to `path` (created with mode 0600, never replacing a file).
    static bool generate(const std::string& path);

    // Base64 signature of `message`; empty when signing fails.
    std::string sign(const std::string& message) const;
    // The "Sign" value of an offer; empty when the values make no offer text.
    std::string signOffer(const std::string& version, std::uint64_t size,
                          const std::string& sha256Hex, const std::string& file,
                          const std::string& notes) const;
    // The X-Orv-Proof value of a reply to a check with this request body and nonce.
    std::string signReply(const std::string& requestBody, const std::string& replyBody,
                          const std::string& nonce) const;
    // Base64 of the raw 32-byte public key: the value of the updater's signing-key or reply-key
    // setting.
    std::string publicKeyBase64() const;

  private:
    explicit PackageSigner(EVP_PKEY* key) : key_(key, EVP_PKEY_free) {}
    std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace orv::sim
