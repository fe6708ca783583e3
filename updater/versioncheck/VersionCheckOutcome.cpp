#include "updater/versioncheck/VersionCheckOutcome.h"

#include "updater/text/Utf8Validator.h"
#include "updater/versioncheck/VersionReplyParser.h"

namespace orv {

VersionInfo VersionCheckOutcome::failure() {
    VersionInfo record;
    record.setIsConnectionError(true);
    return record;
}

VersionInfo VersionCheckOutcome::record(bool transportError, bool hasResponse, long statusCode,
                                        const std::string& body) {
    if (transportError || !hasResponse || statusCode != 200) {
        return failure();
    }
    std::optional<std::string> text;
    if (Utf8Validator::isValid(body)) {
        text = body;
    }
    std::optional<VersionInfo> parsed = VersionReplyParser::parseStringValue(text);
    if (!parsed) {
        return failure();
    }
    parsed->setIsConnectionError(false);
    parsed->setHasNewVersion(parsed->flag() == 1);
    return *parsed;
}

}  // namespace orv
