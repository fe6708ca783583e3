#pragma once

#include "updater/services/failure/FailureReason.h"
#include "updater/versioncheck/VersionInfo.h"

#include <string>
#include <vector>

namespace orv {

// Decides, with the signing keys built in, what the window gets of a successful check's record.
// Without keys the service is trusted and the record stays as it is. With keys an offer (a record
// with hasNewVersion) must carry in "Sign" the base64 Ed25519 signature, by any one of the keys,
// of its offer text (OfferText); it then counts only when its version is newer than the installed
// one (VersionComparison). Pure functions.
class OfferVerification {
  public:
    enum class Verdict { Trusted, Verified, NotNewer, Rejected };

    struct Outcome {
        Verdict verdict;
        VersionInfo record;     // Rejected: a failed check; NotNewer: no offer
        FailureReason failure;  // why it was Rejected
    };

    static Outcome check(const VersionInfo& record, const std::vector<std::string>& keys,
                         const std::string& installedVersion);

    // The keys of a comma-separated list, blanks around them dropped.
    static std::vector<std::string> keyList(const std::string& setting);
};

}  // namespace orv
