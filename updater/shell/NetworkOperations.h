#pragma once

#include "updater/services/download/DownloadObserver.h"
#include "updater/services/tasks/Operation.h"
#include "updater/services/tasks/ReportTarget.h"
#include "updater/versioncheck/CheckObserver.h"
#include "updater/versioncheck/VersionInfo.h"

#include <memory>
#include <string>

namespace orv {

// The operations that need the network stack (libcurl, OpenSSL and what they load). The updater's
// executable links none of it: the operations live in a module it loads when the first one runs
// (NetworkModule), so that the window is shown without waiting for that stack.
struct NetworkOperations {
    std::unique_ptr<Operation> (*makeCheck)(ReportTarget<CheckObserver> observer,
                                            const std::string& version);
    // A download of the record's package, verified against the record.
    std::unique_ptr<Operation> (*makeDownload)(ReportTarget<DownloadObserver> observer,
                                               const VersionInfo& record);
};

// Where the operations come from: null when they cannot be had.
using NetworkSource = const NetworkOperations* (*)();

// The operations themselves: what the module hands out, for programs that link them instead.
const NetworkOperations* linkedNetworkOperations();

// The module's one entry point is extern "C" const NetworkOperations* ORV_NETWORK_ENTRY(); the
// build names it after the interface both sides were built against, so that a module from another
// build has no entry of that name.

}  // namespace orv
