// orv_package_signer: makes key pairs (the offline signing key, the service's online reply key),
// the "Sign" value of an offer and the X-Orv-Proof value of a reply.
//   orv_package_signer generate-key KEY.pem
//   orv_package_signer public-key KEY.pem
//   orv_package_signer sign-offer KEY.pem VERSION SIZE SHA256 FILE NOTES
//   orv_package_signer sign-package KEY.pem PACKAGE VERSION NOTES [FILE]
//   orv_package_signer sign-reply KEY.pem REQUEST-BODY-FILE REPLY-BODY-FILE NONCE
#include "tools/package_signer/PackageSigner.h"
#include "tools/update_service_simulator/FileDigest.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>

namespace {

int usage() {
    std::fputs(
        "usage: orv_package_signer generate-key KEY.pem\n"
        "       orv_package_signer public-key KEY.pem\n"
        "       orv_package_signer sign-offer KEY.pem VERSION SIZE SHA256 FILE NOTES\n"
        "       orv_package_signer sign-package KEY.pem PACKAGE VERSION NOTES [FILE]\n"
        "       orv_package_signer sign-reply KEY.pem REQUEST-BODY-FILE REPLY-BODY-FILE NONCE\n",
        stderr);
    return 2;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "orv_package_signer: %s\n", message.c_str());
    return 1;
}

// Decimal digits of a size the updater reads: 0 to 2^63 - 1.
bool toSize(const std::string& text, std::uint64_t& size) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, size);
    return !text.empty() && ec == std::errc() && ptr == end &&
           size <= std::uint64_t(std::numeric_limits<std::int64_t>::max());
}

int printSign(const std::string& sign) {
    if (sign.empty()) {
        return fail(
            "no offer: a value holds a control character or the digest is not 64 "
            "hexadecimal digits");
    }
    std::printf("%s\n", sign.c_str());
    return 0;
}

std::optional<std::string> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::string contents(std::istreambuf_iterator<char>(in), {});
    return in && !in.bad() ? std::optional(contents) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    using orv::sim::PackageSigner;
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate-key" && argc == 3) {
        return PackageSigner::generate(argv[2]) ? 0 : fail(std::string("cannot create ") + argv[2]);
    }
    const bool known = (command == "public-key" && argc == 3) ||
                       (command == "sign-offer" && argc == 8) ||
                       (command == "sign-package" && (argc == 6 || argc == 7)) ||
                       (command == "sign-reply" && argc == 6);
    if (!known) {
        return usage();
    }
    const auto signer = PackageSigner::load(argv[2]);
    if (!signer) {
        return fail(std::string("no Ed25519 private key in ") + argv[2]);
    }
    if (command == "public-key") {
        std::printf("%s\n", signer->publicKeyBase64().c_str());
        return 0;
    }
    if (command == "sign-offer") {
        std::uint64_t size = 0;
        if (!toSize(argv[4], size)) {
            return fail(std::string("not a size: ") + argv[4]);
        }
        return printSign(signer->signOffer(argv[3], size, argv[5], argv[6], argv[7]));
    }
    if (command == "sign-reply") {
        const auto request = readFile(argv[3]);
        const auto reply = readFile(argv[4]);
        if (!request || !reply) {
            return fail(std::string("cannot read ") + (request ? argv[4] : argv[3]));
        }
        std::printf("%s\n", signer->signReply(*request, *reply, argv[5]).c_str());
        return 0;
    }
    const auto digest = orv::sim::FileDigest::sha256(argv[3]);
    if (!digest) {
        return fail(std::string("cannot read ") + argv[3]);
    }
    const std::string file =
        argc == 7 ? argv[6] : std::filesystem::path(argv[3]).filename().string();
    return printSign(signer->signOffer(argv[4], digest->size, digest->sha256, file, argv[5]));
}
