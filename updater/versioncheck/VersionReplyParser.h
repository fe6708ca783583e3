#pragma once

#include "updater/versioncheck/VersionInfo.h"

#include <optional>
#include <string>

namespace orv {

// Turns the text of a version-check reply into a record.
class VersionReplyParser {
  public:
    // A record holding the known members of the reply object, or nothing when the text is absent,
    // is not JSON or its top level is not an object. Members with the value null are skipped.
    // Only the reply fields are set; isConnectionError and hasNewVersion keep their initial values.
    static std::optional<VersionInfo> parseStringValue(const std::optional<std::string>& text);
};

}  // namespace orv
