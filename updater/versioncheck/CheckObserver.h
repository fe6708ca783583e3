#pragma once

#include "updater/versioncheck/VersionInfo.h"

namespace orv {

// What a version check reports: the record the update service gave, or a failed one.
class CheckObserver {
  public:
    virtual ~CheckObserver() = default;

    virtual void finishCheck(const VersionInfo& info) = 0;
};

}  // namespace orv
