#include "updater/versioncheck/VersionCheckClient.h"

#include "updater/BuildSettings.h"
#include "updater/services/LogCategories.h"
#include "updater/text/UrlPercentEscaper.h"
#include "updater/versioncheck/OfferVerification.h"
#include "updater/versioncheck/SystemVersionProbe.h"
#include "updater/versioncheck/VersionCheckOutcome.h"
#include "updater/versioncheck/VersionCheckRequest.h"

namespace orv {

VersionCheckClient::Settings VersionCheckClient::defaultSettings() {
    Settings settings;
    settings.serviceUrl = kUpdateServiceUrl;
    settings.uin = kUpdateRequestUin;
    settings.signingKeys = OfferVerification::keyList(kUpdateSigningKeys);
    return settings;
}

VersionCheckClient::VersionCheckClient(Settings settings)
    : settings_(std::move(settings)), transfer_(settings_.transport) {}

VersionInfo VersionCheckClient::checkVersion(const std::string& localVersion,
                                             std::int32_t osVersionNumber) {
    const std::string body =
        VersionCheckRequest::text(osVersionNumber, localVersion, settings_.uin);
    // No "Expect: 100-continue" round trip.
    const HttpTransfer::Request request{UrlPercentEscaper::escape(settings_.serviceUrl),
                                        {"Content-Type: text/plain", "Expect:"},
                                        body};
    const HttpTransfer::Result reply = transfer_.perform(request);
    FailureReason reason = reply.failure;
    VersionInfo record = VersionCheckOutcome::record(bool(reply.failure), reply.status != 0,
                                                     reply.status, reply.body, &reason);
    if (reason) {
        qCInfo(checkLog, "check failed: %s", reason.text().c_str());
        return record;
    }
    auto outcome = OfferVerification::check(record, settings_.signingKeys, localVersion);
    switch (outcome.verdict) {
        case OfferVerification::Verdict::Rejected:
            qCInfo(checkLog, "check failed: %s", outcome.failure.text().c_str());
            break;
        case OfferVerification::Verdict::NotNewer:
            qCInfo(checkLog, "signed offer of %s is not newer than %s: no update",
                   record.version().c_str(), localVersion.c_str());
            break;
        case OfferVerification::Verdict::Verified:
            qCInfo(checkLog, "offer of %s verified", record.version().c_str());
            break;
        case OfferVerification::Verdict::Trusted:
            break;
    }
    return std::move(outcome.record);
}

VersionInfo VersionCheckClient::checkVersion(const std::string& localVersion) {
    return checkVersion(localVersion, SystemVersionProbe::currentSystemVersionNumber());
}

}  // namespace orv
