#include "tools/update_service_simulator/PackageRoutes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace orv::sim {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kMaxRedirects = 100;
constexpr std::uint64_t kDefaultStallMs = 30000;

// Value of query parameter `name` as a byte count or number; `fallback` when absent or bad.
std::uint64_t numberParam(const httplib::Request& request, const char* name,
                          std::uint64_t fallback) {
    if (!request.has_param(name)) {
        return fallback;
    }
    try {
        return std::stoull(request.get_param_value(name));
    } catch (...) {
        return fallback;
    }
}

std::string queryString(const httplib::Request& request) {
    std::string query;
    for (const auto& [key, value] : request.params) {
        query += query.empty() ? "?" : "&";
        query += httplib::detail::encode_query_param(key) + "=" +
                 httplib::detail::encode_query_param(value);
    }
    return query;
}

bool isPackageName(const std::string& name) {
    return !name.empty() && name.front() != '.';
}

void servePackage(const std::string& packageDir, const httplib::Request& request,
                  httplib::Response& response, const std::string& name) {
    if (request.has_param("location")) {
        response.set_redirect(request.get_param_value("location"), 302);
        return;
    }
    const std::uint64_t status = numberParam(request, "status", 200);
    if (status >= 300 && status <= 599) {
        response.status = int(status);
        response.set_content("status " + std::to_string(status) + "\n", "text/plain");
        return;
    }
    const std::filesystem::path path = std::filesystem::path(packageDir) / name;
    std::error_code error;
    if (!isPackageName(name) || !std::filesystem::is_regular_file(path, error)) {
        response.status = 404;
        response.set_content("no such package\n", "text/plain");
        return;
    }
    const std::uint64_t size = std::filesystem::file_size(path, error);
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (error || !*file) {
        response.status = 500;
        return;
    }
    if (status >= 200 && status < 300) {
        response.status = int(status);
    }
    if (request.has_param("disposition")) {
        response.set_header("Content-Disposition", request.get_param_value("disposition"));
    }
    const std::uint64_t drop = numberParam(request, "drop", UINT64_MAX);
    const std::uint64_t stall = numberParam(request, "stall", UINT64_MAX);
    const std::uint64_t stallMs = numberParam(request, "stallms", kDefaultStallMs);
    const bool chunked =
        request.has_param("nolength") && request.get_param_value("nolength") != "0";
    // Streams the file from `offset`; false (connection closed) at the drop.
    auto stalled = std::make_shared<bool>(false);
    auto provide = [file, size, drop, stall, stallMs, stalled](std::size_t offset,
                                                               httplib::DataSink& sink) {
        if (offset >= drop) {
            return false;
        }
        if (offset >= stall && !*stalled) {
            // Bounded: the server's stop() waits for this handler.
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min<std::uint64_t>(stallMs, 10 * kDefaultStallMs)));
            *stalled = true;
        }
        if (offset >= size) {
            sink.done();
            return true;
        }
        const std::uint64_t limit = std::min(size, offset < stall ? std::min(drop, stall) : drop);
        const std::size_t length = std::size_t(std::min<std::uint64_t>(kChunk, limit - offset));
        std::vector<char> buffer(length);
        file->seekg(std::streamoff(offset));
        if (!file->read(buffer.data(), std::streamsize(length))) {
            return false;
        }
        return sink.write(buffer.data(), length);
    };
    if (size == 0 && !chunked) {
        response.set_content("", "application/octet-stream");
    } else if (chunked) {
        response.set_chunked_content_provider("application/octet-stream", provide);
    } else {
        response.set_content_provider(
            std::size_t(size), "application/octet-stream",
            [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return provide(offset, sink);
            });
    }
}

}  // namespace

void addPackageRoutes(httplib::Server& server, const std::string& packageDir) {
    server.Get(R"(/packages/([A-Za-z0-9._-]+))",
               [packageDir](const httplib::Request& request, httplib::Response& response) {
                   servePackage(packageDir, request, response, request.matches[1].str());
               });
    server.Get(R"(/redirect/([0-9]{1,3})/packages/([A-Za-z0-9._-]+))",
               [](const httplib::Request& request, httplib::Response& response) {
                   const int left = std::stoi(request.matches[1].str());
                   if (left > kMaxRedirects) {
                       response.status = 400;
                       return;
                   }
                   const std::string name = request.matches[2].str();
                   const std::string next =
                       left > 1 ? "/redirect/" + std::to_string(left - 1) + "/packages/" + name
                                : "/packages/" + name;
                   response.set_redirect(next + queryString(request), 302);
               });
}

}  // namespace orv::sim
