#pragma once

#include "updater/versioncheck/VersionCheckClient.h"
#include "updater/versioncheck/VersionInfo.h"

#include <chrono>
#include <string>

namespace orv::test {

inline constexpr const char* kCheckUin = "20480512";

// Client settings for a check against `url`, idle for at most `idle`.
inline VersionCheckClient::Settings checkSettings(
    const std::string& url, std::chrono::milliseconds idle = std::chrono::milliseconds(5000)) {
    VersionCheckClient::Settings settings;
    settings.serviceUrl = url;
    settings.uin = kCheckUin;
    settings.transport.idleTimeout = idle;
    return settings;
}

// The record a failed check gives: a connection error and nothing else.
inline VersionInfo checkFailure() {
    VersionInfo record;
    record.setIsConnectionError(true);
    return record;
}

}  // namespace orv::test
