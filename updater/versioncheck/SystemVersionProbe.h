#pragma once

#include "updater/versioncheck/Gestalt.h"

#include <cstdint>

namespace orv {

// The OS version number sent with the check: major * 10000 + minor * 100 + patch, or 0 when the
// system does not tell.
class SystemVersionProbe {
  public:
    static std::int32_t currentSystemVersionNumber(const Gestalt& gestalt);
    // Asks the running system (UnameGestalt).
    static std::int32_t currentSystemVersionNumber();
};

}  // namespace orv
