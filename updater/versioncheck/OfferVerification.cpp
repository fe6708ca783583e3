/*
 * A record passes through a fixed series of gates: is there anything to verify, is it signed, can
 * its text be built, does a key match, and is it newer. The first gate that stops it decides the
 * verdict. keyList() prepares the keys, and an empty list switches the checks off.
 */
#include "updater/versioncheck/OfferVerification.h"

#include "updater/services/signature/PackageSignature.h"
#include "updater/versioncheck/OfferText.h"
#include "updater/versioncheck/VersionCheckOutcome.h"
#include "updater/versioncheck/VersionComparison.h"

#include <algorithm>

namespace orv {

OfferVerification::Outcome OfferVerification::check(const VersionInfo& record,
                                                    const std::vector<std::string>& keys,
                                                    const std::string& installedVersion) {
    // A record without an offer also leaves here as Trusted, even when keys are set.
    if (keys.empty() || !record.hasNewVersion()) {
        return {Verdict::Trusted, record, {}};
    }
    const auto rejected = [](FailureReason::Kind why) {
        return Outcome{Verdict::Rejected, VersionCheckOutcome::failure(), why};
    };
    if (record.sign().empty()) {
        return rejected(FailureReason::UnsignedOffer);
    }
    const auto text = OfferText::of(record);
    if (!text) {
        return rejected(FailureReason::UnverifiableOffer);
    }
    if (std::none_of(keys.begin(), keys.end(), [&](const std::string& key) {
            return PackageSignature::verify(*text, record.sign(), key);
        })) {
        return rejected(FailureReason::BadSignature);
    }
    // An old offer keeps its valid signature, so the version is compared too. Only the offer flag
    // is cleared, and the other fields stay.
    if (!VersionComparison::isNewer(record.version(), installedVersion)) {
        VersionInfo noOffer = record;
        noOffer.setHasNewVersion(false);
        return {Verdict::NotNewer, noOffer, {}};
    }
    return {Verdict::Verified, record, {}};
}

// For "k1, k2" the first pass takes "k1" and the second trims " k2"; `start` then becomes 7, past
// the size of 6, and the loop ends. Empty items are skipped, so "" or "," gives no keys.
std::vector<std::string> OfferVerification::keyList(const std::string& setting) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start <= setting.size()) {
        const std::size_t comma = std::min(setting.find(',', start), setting.size());
        const std::string key = setting.substr(start, comma - start);
        const std::size_t first = key.find_first_not_of(" \t");
        if (first != std::string::npos) {
            keys.push_back(key.substr(first, key.find_last_not_of(" \t") - first + 1));
        }
        start = comma + 1;
    }
    return keys;
}

}  // namespace orv
