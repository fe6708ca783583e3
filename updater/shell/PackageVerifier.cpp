/*
 * Checks a file by reading it in full and comparing its size and SHA-256 digest with expected
 * values. Both public methods open the file themselves and hand the descriptor to one hashing
 * helper, which reports failure as an empty optional.
 */
#include "updater/shell/PackageVerifier.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <memory>
#include <vector>

namespace orv {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Closes the descriptor on every return path; a failed open leaves -1, which is skipped.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Hashes from the descriptor's current offset to its end, so callers pass a freshly opened one.
// The 32 digest bytes become 64 digits.
std::optional<std::string> digestOf(int fd) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        return std::nullopt;
    }
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) {
            break;
        }
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so it is tried again.
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) != 1) {
            return std::nullopt;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        return std::nullopt;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xAF gives "af".
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

}  // namespace

std::optional<std::string> PackageVerifier::sha256Hex(const std::string& path) {
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        return std::nullopt;
    }
    return digestOf(file.fd);
}

bool PackageVerifier::verify(const std::string& path, std::uint64_t expectedSize,
                             const std::string& expectedHash) {
    if (path.empty() || expectedHash.empty()) {
        return false;
    }
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    // Folders, pipes and devices are refused. Size and digest use the same descriptor, so both
    // describe one file even if the path is replaced meanwhile.
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // Comparing sizes first spares hashing a file that cannot match.
    if (static_cast<std::uint64_t>(info.st_size) != expectedSize) {
        return false;
    }
    const std::optional<std::string> digest = digestOf(file.fd);
    return digest && equalsIgnoringCase(*digest, expectedHash);
}

}  // namespace orv
