#pragma once

#include "updater/shell/NetworkOperations.h"

#include <string>
#include <vector>

namespace orv {

// The module that holds the network operations, loaded the first time they are asked for and kept
// for the rest of the process.
class NetworkModule {
  public:
    // The module's operations; null when it cannot be loaded (the reason is logged). Safe from any
    // thread; once loaded, the module stays.
    static const NetworkOperations* operations();

    // Where the module is looked for, in order: beside the executable (a build tree), then the
    // installed module folder relative to the executable's one.
    static std::vector<std::string> candidates(const std::string& executableFolder);
};

}  // namespace orv
