#pragma once

#include "updater/versioncheck/VersionInfo.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// The text an offer's signature covers: a header line and the version, size, digest, file name
// and release-notes address, each line ending in LF, values as the reply gave them except the
// digest, which is lower-cased:
//   orv-update-offer-v1
//   version=2.2.1700.400
//   size=31457280
//   sha256=<64 lower-case hexadecimal digits>
//   file=OrvBrowser-2.2.1700.400.pkg
//   notes=https://orvbrowser.example/notes
// Pure functions.
class OfferText {
  public:
    static constexpr const char* kHeader = "orv-update-offer-v1";

    // Nothing when a value holds a byte below 0x20 (no line can be forged) or the digest is not
    // 64 hexadecimal digits.
    static std::optional<std::string> build(const std::string& version, std::uint64_t size,
                                            const std::string& sha256, const std::string& file,
                                            const std::string& notes);
    // The offer of a parsed reply.
    static std::optional<std::string> of(const VersionInfo& record);
};

}  // namespace orv
