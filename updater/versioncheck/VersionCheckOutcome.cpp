/*
 * Puts a reply through checks in a fixed order, each relying on the ones before: transport,
 * response, status, encoding, then JSON. The first that fails decides the reason and yields a
 * fresh failure record, so no half-read reply data reaches the caller.
 */
#include "updater/versioncheck/VersionCheckOutcome.h"

#include "updater/text/Utf8Validator.h"
#include "updater/versioncheck/VersionReplyParser.h"

namespace orv {

namespace {

VersionInfo failed(FailureReason* reason, FailureReason why) {
    if (reason != nullptr) {
        *reason = why;
    }
    return VersionCheckOutcome::failure();
}

}  // namespace

VersionInfo VersionCheckOutcome::failure() {
    VersionInfo record;
    record.setIsConnectionError(true);
    return record;
}

VersionInfo VersionCheckOutcome::record(bool transportError, bool hasResponse, long statusCode,
                                        const std::string& body, FailureReason* reason) {
    if (transportError) {
        return failure();
    }
    if (!hasResponse) {
        return failed(reason, FailureReason::NoResponse);
    }
    if (statusCode != 200) {
        return failed(reason, FailureReason::httpStatus(statusCode));
    }
    if (!Utf8Validator::isValid(body)) {
        return failed(reason, FailureReason::NotUtf8);
    }
    // Parsing reports into a local, so the caller's null `reason` is dealt with in failed() alone.
    FailureReason malformed;
    std::optional<VersionInfo> parsed = VersionReplyParser::parseStringValue(body, &malformed);
    if (!parsed) {
        return failed(reason, malformed);
    }
    // The parser leaves both of these unset. A flag of 1 gives a new version; 0, 2 or a missing
    // flag gives a successful check without one.
    parsed->setIsConnectionError(false);
    parsed->setHasNewVersion(parsed->flag() == 1);
    if (reason != nullptr) {
        *reason = {};
    }
    return *parsed;
}

}  // namespace orv
