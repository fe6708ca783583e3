#pragma once

#include "updater/services/net/HttpTransfer.h"
#include "updater/versioncheck/VersionInfo.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// One version-check exchange with the update service: builds the request, sends it and turns
// the outcome into a record.
class VersionCheckClient {
  public:
    static constexpr std::chrono::milliseconds kDeadline{30000};

    struct Settings {
        std::string serviceUrl;
        std::string uin;
        HttpTransfer::Options transport{
            .deadline = kDeadline, .maxBodyBytes = 1024 * 1024, .caFile = {}};
        // Base64 Ed25519 public keys that sign offers (OfferVerification); none: unsigned.
        std::vector<std::string> signingKeys;
        // Base64 Ed25519 public keys that sign reply proofs (ReplyProof); none: the check sends
        // no nonce and reads no proof.
        std::vector<std::string> replyKeys;
    };
    // The build settings: the service address, account number, signing and reply keys, a 5 s
    // idle time-out, a 30 s deadline, replies of at most 1 MiB.
    static Settings defaultSettings();

    explicit VersionCheckClient(Settings settings = defaultSettings());

    // Never fails: a failed exchange, with reply keys a reply of status 200 without a proof over
    // this check's request, reply and nonce, or with signing keys an offer whose signature does
    // not verify, gives a record with isConnectionError set; a signed offer that is not newer than
    // `localVersion` gives a record without hasNewVersion.
    VersionInfo checkVersion(const std::string& localVersion, std::int32_t osVersionNumber);
    // Asks the running system for its version number first.
    VersionInfo checkVersion(const std::string& localVersion);

    // Ends a running check at once (it then fails); safe from any thread.
    void cancel() { transfer_.cancel(); }

  private:
    // Sends the request body and gives back the final response; with reply keys a nonce goes
    // with it, and a status-200 reply without a valid proof is a failure.
    HttpTransfer::Result exchange(const std::string& body);

    Settings settings_;
    HttpTransfer transfer_;
};

}  // namespace orv
