#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace orv::test {

// A key and a self-signed certificate for 127.0.0.1 (its name and its address) in PEM files,
// removed with the object. A client that trusts the certificate file verifies the server.
class SelfSignedCertificate {
  public:
    SelfSignedCertificate() {
        char pattern[] = "/tmp/orv-tls-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
        std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
        X509* cert = certificate.get();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key.get());
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            if (X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value)) {
                X509_add_ext(cert, extension, -1);
                X509_EXTENSION_free(extension);
            }
        }
        X509_sign(cert, key.get(), EVP_sha256());
        if (FILE* file = std::fopen(keyPath().c_str(), "w")) {
            PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            std::fclose(file);
        }
        if (FILE* file = std::fopen(certificatePath().c_str(), "w")) {
            PEM_write_X509(file, cert);
            std::fclose(file);
        }
    }
    ~SelfSignedCertificate() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SelfSignedCertificate(const SelfSignedCertificate&) = delete;
    SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

    std::string keyPath() const { return (folder_ / "key.pem").string(); }
    std::string certificatePath() const { return (folder_ / "cert.pem").string(); }

  private:
    std::filesystem::path folder_;
};

}  // namespace orv::test
