#pragma once

#include "updater/services/failure/FailureReason.h"
#include "updater/versioncheck/VersionInfo.h"

#include <optional>
#include <string>

namespace orv {

// Turns the text of a version-check reply into a record.
class VersionReplyParser {
  public:
    // A record holding the known members of the reply object, or nothing when the text is absent,
    // is not JSON or its top level is not an object (MalformedReply), or when it offers a package
    // ("Flags" 1) with a "Size" that is not exactly a size (MalformedOffer). A size is a JSON
    // integer or a text of decimal digits alone, from 0 to 2^63 - 1; anything else (negative,
    // larger, with a fraction or an exponent, a sign, a blank, not a number) is none, and leaves
    // the size 0 in a reply that offers nothing. Members with the value null are skipped. Only the
    // reply fields are set; isConnectionError and hasNewVersion keep their initial values.
    // `reason`, when given, receives why there is no record (None when there is one).
    static std::optional<VersionInfo> parseStringValue(const std::optional<std::string>& text,
                                                       FailureReason* reason = nullptr);
};

}  // namespace orv
