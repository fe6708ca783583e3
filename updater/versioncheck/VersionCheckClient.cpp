#include "updater/versioncheck/VersionCheckClient.h"

#include "updater/services/LogCategories.h"
#include "updater/text/UrlPercentEscaper.h"
#include "updater/versioncheck/SystemVersionProbe.h"
#include "updater/versioncheck/VersionCheckOutcome.h"
#include "updater/versioncheck/VersionCheckRequest.h"

namespace orv {

VersionCheckClient::Settings VersionCheckClient::defaultSettings() {
    Settings settings;
    settings.serviceUrl = ORV_UPDATE_SERVICE_URL;
    settings.uin = ORV_UPDATE_REQUEST_UIN;
    return settings;
}

VersionCheckClient::VersionCheckClient(Settings settings)
    : settings_(std::move(settings)), transport_(settings_.transport) {}

VersionInfo VersionCheckClient::checkVersion(const std::string& localVersion,
                                             std::int32_t osVersionNumber) {
    const std::string body =
        VersionCheckRequest::text(osVersionNumber, localVersion, settings_.uin);
    const HttpPostTransport::Result reply =
        transport_.post(UrlPercentEscaper::escape(settings_.serviceUrl), "text/plain", body);
    FailureReason reason = reply.failure;
    VersionInfo record = VersionCheckOutcome::record(reply.error, reply.hasResponse,
                                                     reply.statusCode, reply.body, &reason);
    if (reason) {
        qCInfo(checkLog, "check failed: %s", reason.text().c_str());
    }
    return record;
}

VersionInfo VersionCheckClient::checkVersion(const std::string& localVersion) {
    return checkVersion(localVersion, SystemVersionProbe::currentSystemVersionNumber());
}

}  // namespace orv
