#pragma once

#include "updater/versioncheck/HttpPostTransport.h"
#include "updater/versioncheck/VersionInfo.h"

#include <cstdint>
#include <string>

namespace orv {

// One version-check exchange with the update service: builds the request, sends it and turns
// the outcome into a record.
class VersionCheckClient {
  public:
    struct Settings {
        std::string serviceUrl;
        std::string uin;
        HttpPostTransport::Options transport;
    };
    // The build settings: the service address and account number, a 5 s idle time-out.
    static Settings defaultSettings();

    explicit VersionCheckClient(Settings settings = defaultSettings());

    // Never fails: a failed exchange gives a record with isConnectionError set.
    VersionInfo checkVersion(const std::string& localVersion, std::int32_t osVersionNumber);
    // Asks the running system for its version number first.
    VersionInfo checkVersion(const std::string& localVersion);

    // Ends a running check at once (it then fails); safe from any thread.
    void cancel() { transport_.cancel(); }

  private:
    Settings settings_;
    HttpPostTransport transport_;
};

}  // namespace orv
