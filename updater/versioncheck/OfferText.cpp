/*
 * An offer's fields are checked and then joined into the exact bytes that its signature covers.
 * Signer and verifier must agree on each byte, so changing the order, a label or a line end here
 * invalidates existing signatures. of() merely feeds a parsed record to build().
 */
#include "updater/versioncheck/OfferText.h"

#include "updater/text/AsciiText.h"

#include <algorithm>

namespace orv {
namespace {

bool hasControlByte(const std::string& value) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and count
    // as control bytes.
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

bool isSha256Hex(const std::string& value) {
    return value.size() == 64 &&
           value.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

std::optional<std::string> OfferText::build(const std::string& version, std::uint64_t size,
                                            const std::string& sha256, const std::string& file,
                                            const std::string& notes) {
    // A version such as "2.2\nsize=1" would otherwise add a line of its own. The digest needs no
    // such test, as the hex check already excludes control bytes.
    if (hasControlByte(version) || hasControlByte(file) || hasControlByte(notes) ||
        !isSha256Hex(sha256)) {
        return std::nullopt;
    }
    return std::string(kHeader) + "\nversion=" + version + "\nsize=" + std::to_string(size) +
           "\nsha256=" + AsciiText::lower(sha256) + "\nfile=" + file + "\nnotes=" + notes + "\n";
}

std::optional<std::string> OfferText::of(const VersionInfo& record) {
    return build(record.version(), record.size(), record.hash(), record.fileName(),
                 record.description());
}

}  // namespace orv
