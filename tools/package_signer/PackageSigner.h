#pragma once

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <string>

namespace orv::sim {

// Signs packages the way the update service does: an Ed25519 signature over the package's
// 32-byte SHA-256 digest, written in base64. The private key is a PEM file (PKCS#8).
class PackageSigner {
  public:
    // Nothing when the file cannot be read or holds no Ed25519 private key.
    static std::optional<PackageSigner> load(const std::string& privateKeyPath);
    // Writes a new private key to `path` (created with mode 0600, never replacing a file).
    static bool generate(const std::string& path);

    // Base64 signature of the digest given as 64 hexadecimal digits; empty when malformed.
    std::string signDigestHex(const std::string& sha256Hex) const;
    // Base64 of the raw 32-byte public key: the value of the updater's signing-key setting.
    std::string publicKeyBase64() const;

  private:
    explicit PackageSigner(EVP_PKEY* key) : key_(key, EVP_PKEY_free) {}
    std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace orv::sim
