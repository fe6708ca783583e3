/*
 * main() performs the blocking check on the client and hands the record to the observer, unless
 * the operation was cancelled meanwhile. wake() cancels that same client, which is how a
 * cancellation can reach a check in progress. The version is read when main() starts, so
 * setVersion() has to come before that.
 */
#include "updater/versioncheck/OrvVersionCheckOperation.h"

#include "updater/versioncheck/VersionCheckOutcome.h"

namespace orv {

OrvVersionCheckOperation::OrvVersionCheckOperation(ReportTarget<CheckObserver> observer,
                                                   std::string version)
    : OrvVersionCheckOperation(observer, std::move(version),
                               VersionCheckClient::defaultSettings()) {}

OrvVersionCheckOperation::OrvVersionCheckOperation(ReportTarget<CheckObserver> observer,
                                                   std::string version,
                                                   VersionCheckClient::Settings settings)
    : observer(observer), version_(std::move(version)), client_(std::move(settings)) {}

void OrvVersionCheckOperation::main() {
    const VersionInfo info = client_.checkVersion(version_);
    // A cancelled operation reports nothing, so the observer must not count on a finishCheck call.
    if (isCancelled()) {
        return;
    }
    report(observer, &CheckObserver::finishCheck, Delivery::Wait, info);
}

void OrvVersionCheckOperation::cannotStart() {
    report(observer, &CheckObserver::finishCheck, Delivery::NoWait, VersionCheckOutcome::failure());
}

}  // namespace orv
