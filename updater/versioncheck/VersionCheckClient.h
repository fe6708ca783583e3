#pragma once

#include "updater/services/HttpTransfer.h"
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
        HttpTransfer::Options transport{.maxBodyBytes = 1024 * 1024};
    };
    // The build settings: the service address and account number, a 5 s idle time-out, replies
    // of at most 1 MiB.
    static Settings defaultSettings();

    explicit VersionCheckClient(Settings settings = defaultSettings());

    // Never fails: a failed exchange gives a record with isConnectionError set.
    VersionInfo checkVersion(const std::string& localVersion, std::int32_t osVersionNumber);
    // Asks the running system for its version number first.
    VersionInfo checkVersion(const std::string& localVersion);

    // Ends a running check at once (it then fails); safe from any thread.
    void cancel() { transfer_.cancel(); }

  private:
    Settings settings_;
    HttpTransfer transfer_;
};

}  // namespace orv
