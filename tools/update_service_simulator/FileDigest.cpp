/*
 * Hashes a file by streaming it through StreamingDigest and returns the digest in hexadecimal with
 * the file's size. The size is read once, first, and the same value goes to start(), finish() and
 * the result.
 */
#include "tools/update_service_simulator/FileDigest.h"

#include "updater/services/digest/StreamingDigest.h"
#include "updater/services/signature/PackageVerdict.h"

#include <filesystem>

namespace orv::sim {

std::optional<FileDigest::Result> FileDigest::sha256(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    StreamingDigest digest;
    if (!digest.start(path, size)) {
        return std::nullopt;
    }
    const auto result = digest.finish(size);
    if (!result) {
        return std::nullopt;
    }
    return Result{PackageVerdict::hex(*result), size};
}

}  // namespace orv::sim
