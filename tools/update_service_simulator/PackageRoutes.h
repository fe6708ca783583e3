#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace orv::sim {

// What the package routes have sent, for tests and benchmarks.
struct PackageTraffic {
    std::atomic<std::uint64_t> bodyBytes{0};  // package bytes written to clients
    std::atomic<int> fullResponses{0};        // 200 with the whole file
    std::atomic<int> rangeResponses{0};       // 206 with the rest of it
};

// Serves the files of `packageDir` under /packages/<name>, and through a chain of n redirects
// under /redirect/<n>/packages/<name>, with ETag and Last-Modified, and continues a download
// for a Range request guarded by a matching If-Range. Per-request query parameters make a
// response misbehave on purpose (see PACKAGES.md of this tool). `traffic`, when given, must
// outlive the server.
void addPackageRoutes(httplib::Server& server, const std::string& packageDir,
                      PackageTraffic* traffic = nullptr);

}  // namespace orv::sim
