// orv_package_signer: makes the signing key pair and the "Sign" value of a package.
//   orv_package_signer generate-key KEY.pem     new private key (mode 0600)
//   orv_package_signer public-key KEY.pem       the base64 public key for ORV_UPDATE_SIGNING_KEY
//   orv_package_signer sign KEY.pem PACKAGE     the base64 signature of PACKAGE's SHA-256 digest
#include "tools/package_signer/PackageSigner.h"
#include "tools/update_service_simulator/FileDigest.h"

#include <cstdio>
#include <string>

namespace {

int usage() {
    std::fputs(
        "usage: orv_package_signer generate-key KEY.pem\n"
        "       orv_package_signer public-key KEY.pem\n"
        "       orv_package_signer sign KEY.pem PACKAGE\n",
        stderr);
    return 2;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "orv_package_signer: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using orv::sim::PackageSigner;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate-key" && argc == 3) {
        return PackageSigner::generate(argv[2]) ? 0 : fail(std::string("cannot create ") + argv[2]);
    }
    if ((command == "public-key" && argc == 3) || (command == "sign" && argc == 4)) {
        const auto signer = PackageSigner::load(argv[2]);
        if (!signer) {
            return fail(std::string("no Ed25519 private key in ") + argv[2]);
        }
        if (command == "public-key") {
            std::printf("%s\n", signer->publicKeyBase64().c_str());
            return 0;
        }
        const auto digest = orv::sim::FileDigest::sha256(argv[3]);
        if (!digest) {
            return fail(std::string("cannot read ") + argv[3]);
        }
        std::printf("%s\n", signer->signDigestHex(digest->sha256).c_str());
        return 0;
    }
    return usage();
}
