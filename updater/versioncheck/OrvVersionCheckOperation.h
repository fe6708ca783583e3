#pragma once

#include "updater/services/tasks/Operation.h"
#include "updater/services/tasks/ReportTarget.h"
#include "updater/versioncheck/CheckObserver.h"
#include "updater/versioncheck/VersionCheckClient.h"

#include <optional>
#include <string>

namespace orv {

// Asks the update service once whether a newer browser is offered and reports the record to the
// observer's finishCheck, waiting until it has been handled.
class OrvVersionCheckOperation : public Operation {
  public:
    OrvVersionCheckOperation(ReportTarget<CheckObserver> observer, std::string version);
    OrvVersionCheckOperation(ReportTarget<CheckObserver> observer, std::string version,
                             VersionCheckClient::Settings settings);

    void main() override;
    // Reports a failed check.
    void cannotStart() override;

    const std::string& version() const { return version_; }
    void setVersion(std::string version) { version_ = std::move(version); }

  protected:
    void wake() override { client_.cancel(); }

  private:
    ReportTarget<CheckObserver> observer;
    std::string version_;
    VersionCheckClient client_;
};

}  // namespace orv
