#pragma once

#include "updater/services/failure/FailureReason.h"
#include "updater/versioncheck/VersionInfo.h"

#include <string>

namespace orv {

// Classifies what the transport brought back into the record of the check.
class VersionCheckOutcome {
  public:
    // A failed check (transport error, no response, status other than 200, body not UTF-8, body
    // not a JSON object, an offer whose "Size" is no size: VersionReplyParser) gives a record with
    // only isConnectionError set. A success gives the parsed record with hasNewVersion set exactly
    // when its flag is 1. `reason`, when given, receives why the reply failed the check (None for a
    // success); after a transport error it keeps the transport's reason.
    static VersionInfo record(bool transportError, bool hasResponse, long statusCode,
                              const std::string& body, FailureReason* reason = nullptr);

    static VersionInfo failure();
};

}  // namespace orv
