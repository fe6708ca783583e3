#pragma once

#include <httplib.h>

#include <string>

namespace orv::sim {

// Serves the files of `packageDir` under /packages/<name>, and through a chain of n redirects
// under /redirect/<n>/packages/<name>. Per-request query parameters make a response misbehave
// on purpose (see PACKAGES.md of this tool).
void addPackageRoutes(httplib::Server& server, const std::string& packageDir);

}  // namespace orv::sim
