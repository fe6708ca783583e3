#pragma once

#include <httplib.h>

#include <string>

namespace orv::sim {

// Serves the files of `packageDir` under /packages/<name>. Per-request query parameters make a
// response misbehave on purpose (see README.md of this tool).
void addPackageRoutes(httplib::Server& server, const std::string& packageDir);

}  // namespace orv::sim
