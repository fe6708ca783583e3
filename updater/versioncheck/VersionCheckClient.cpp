/*
 * Runs a version check from request to verdict. checkVersion builds the request text and hands it
 * to exchange, which sends it and, when reply keys are set, ties the reply to this request with a
 * nonce and a proof. VersionCheckOutcome then turns the reply into a record, and OfferVerification
 * decides which record the caller gets. A failure at one stage skips the later ones and is logged
 * with its reason.
 */
#include "updater/versioncheck/VersionCheckClient.h"

#include "updater/BuildSettings.h"
#include "updater/services/tasks/LogCategories.h"
#include "updater/text/UrlPercentEscaper.h"
#include "updater/versioncheck/OfferVerification.h"
#include "updater/versioncheck/ReplyNonce.h"
#include "updater/versioncheck/ReplyProof.h"
#include "updater/versioncheck/SystemVersionProbe.h"
#include "updater/versioncheck/VersionCheckOutcome.h"
#include "updater/versioncheck/VersionCheckRequest.h"

#include <cerrno>

namespace orv {
namespace {

// Keeps the final response's body and its reply proofs.
class ReplyCollector : public HttpTransfer::Receiver {
  public:
    // If a transfer brings more than one response, each new one replaces the proofs and empties
    // the body, so both come from the last.
    bool onResponse(const HttpTransfer::Response& response) override {
        proofs = response.headerValues(ReplyProof::kProofHeader);
        body.clear();
        return true;
    }
    bool onData(const char* bytes, std::size_t length) override {
        body.append(bytes, length);
        return true;
    }

    std::vector<std::string> proofs;
    std::string body;
};

}  // namespace

VersionCheckClient::Settings VersionCheckClient::defaultSettings() {
    Settings settings;
    settings.serviceUrl = kUpdateServiceUrl;
    settings.uin = kUpdateRequestUin;
    settings.signingKeys = OfferVerification::keyList(kUpdateSigningKeys);
    settings.replyKeys = OfferVerification::keyList(kUpdateReplyKeys);
    return settings;
}

// transfer_ reads settings_, not the moved-from parameter, so settings_ must stay declared before
// transfer_.
VersionCheckClient::VersionCheckClient(Settings settings)
    : settings_(std::move(settings)), transfer_(settings_.transport) {}

HttpTransfer::Result VersionCheckClient::exchange(const std::string& body) {
    std::string url = UrlPercentEscaper::escape(settings_.serviceUrl);
    // Stays empty without reply keys, which also skips the proof check below.
    std::string nonce;
    if (!settings_.replyKeys.empty()) {
        const auto drawn = ReplyNonce::draw();
        if (!drawn) {
            // Returns before anything is sent, so with reply keys no request goes out without a
            // nonce.
            return {{FailureReason::NoNonce, FailureReason::SystemError{errno}}, 0, {}};
        }
        nonce = *drawn;
        // The nonce is added after escaping, so it is not passed through escape.
        url = ReplyProof::withNonce(url, nonce);
    }
    // No "Expect: 100-continue" round trip.
    const HttpTransfer::Request request{url, {"Content-Type: text/plain", "Expect:"}, body};
    ReplyCollector reply;
    HttpTransfer::Result result = transfer_.perform(request, &reply);
    // The proof check reads result.body, so the body has to be moved in first.
    result.body = std::move(reply.body);
    // Other statuses need no proof, since VersionCheckOutcome makes a failure of everything but
    // 200.
    if (!result.failure && result.status == 200 && !nonce.empty()) {
        result.failure =
            ReplyProof::check(reply.proofs, body, result.body, nonce, settings_.replyKeys);
        if (!result.failure) {
            qCInfo(checkLog, "reply proof verified");
        }
    }
    return result;
}

VersionInfo VersionCheckClient::checkVersion(const std::string& localVersion,
                                             std::int32_t osVersionNumber) {
    const HttpTransfer::Result reply =
        exchange(VersionCheckRequest::text(osVersionNumber, localVersion, settings_.uin));
    // Starts as the failure of the exchange, which record() leaves alone; without one, record()
    // writes its own finding here, such as the HTTP status for a 404.
    FailureReason reason = reply.failure;
    VersionInfo record = VersionCheckOutcome::record(bool(reply.failure), reply.status != 0,
                                                     reply.status, reply.body, &reason);
    if (reason) {
        qCInfo(checkLog, "check failed: %s", reason.text().c_str());
        return record;
    }
    // From here on `record` serves the log lines only; the caller gets outcome.record.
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
