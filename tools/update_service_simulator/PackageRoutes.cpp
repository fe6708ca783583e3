/*
 * Answers GET requests for package files and for redirect chains that lead to them, and lets query
 * parameters turn a response into a broken one. servePackage() first settles the answers that need
 * no file, then opens the file, works out validators and the range, and last picks how the body is
 * framed. The body itself comes from one provider function that the server calls repeatedly with a
 * growing offset; drop, stall, rate and endless take effect there. A redirect hop passes the query
 * on, so the parameters still reach the final package request.
 */
#include "tools/update_service_simulator/PackageRoutes.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

namespace orv::sim {

namespace {

// Upper bound of one write, and so of the buffer allocated for each provider call.
constexpr std::size_t kChunk = 64 * 1024;
// The route admits up to three digits, so 101 to 999 reach the handler and are refused there with
// 400.
constexpr int kMaxRedirects = 100;
constexpr std::uint64_t kDefaultStallMs = 30000;

// Value of query parameter `name` as a byte count or number; `fallback` when absent or bad.
std::uint64_t numberParam(const httplib::Request& request, const char* name,
                          std::uint64_t fallback) {
    if (!request.has_param(name)) {
        return fallback;
    }
    // stoull throws when the text has no leading number or overflows, and both end in the
    // fallback; "12x" is read as 12.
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

// The route patterns admit no slash and a leading dot is refused here, so neither "." nor ".." is
// accepted as a name.
bool isPackageName(const std::string& name) {
    return !name.empty() && name.front() != '.';
}

// Presence is enough: an empty value counts as on, and just "0" turns the flag off.
bool flag(const httplib::Request& request, const char* name) {
    return request.has_param(name) && request.get_param_value(name) != "0";
}

// Strong ETag and HTTP date of a file's current contents, as a file server would derive them.
struct Validators {
    std::string etag;
    std::string lastModified;
};

// Both strings are empty when stat fails. Otherwise the ETag is size and modification time in
// nanoseconds, in hex: 4096 bytes changed at 1 s and 5 ns give "1000-3b9aca05", so a rewrite of
// equal length still changes the tag if the time differs.
Validators validatorsOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    char etag[64];
    std::snprintf(etag, sizeof etag, "\"%llx-%llx\"", static_cast<unsigned long long>(info.st_size),
                  static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ULL +
                      static_cast<unsigned long long>(info.st_mtim.tv_nsec));
    std::tm time{};
    ::gmtime_r(&info.st_mtim.tv_sec, &time);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &time);
    return {etag, date};
}

// The first byte that a "Range: bytes=N-" or "bytes=N-M" header asks for (the end is ignored:
// the rest of the file is sent), when If-Range, if present, names the current contents.
std::optional<std::uint64_t> rangeStart(const httplib::Request& request,
                                        const Validators& current) {
    const std::string range = request.get_header_value("Range");
    unsigned long long first = 0;
    int consumed = 0;
    // %n is not counted in sscanf's result, so consumed tells whether the dash was reached:
    // "bytes=100-" gives first 100 and consumed 10, while "bytes=100" and "bytes=-500" leave
    // consumed at 0 and are treated as no range.
    if (std::sscanf(range.c_str(), "bytes=%llu-%n", &first, &consumed) != 1 || consumed == 0) {
        return std::nullopt;
    }
    if (request.has_header("If-Range")) {
        const std::string guard = request.get_header_value("If-Range");
        // A leading quote marks an ETag, other text is compared as a date. The empty check matters
        // because validators are empty after a failed stat and would otherwise match an empty
        // header. On a mismatch the caller sends the whole file.
        const bool matches =
            !guard.empty() &&
            (guard.front() == '"' ? guard == current.etag : guard == current.lastModified);
        if (!matches) {
            return std::nullopt;
        }
    }
    return first;
}

void servePackage(const std::string& packageDir, const httplib::Request& request,
                  httplib::Response& response, const std::string& name, PackageTraffic* traffic) {
    // Ranges are handled here; the library must not cut the body a second time.
    const_cast<httplib::Request&>(request).ranges.clear();
    // Redirects, error statuses and 204 are settled before the file is looked up, so they also
    // work for names that do not exist. A location wins over a status.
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
    if (status == 204) {
        response.status = 204;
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
    // Set before the range handling, which replaces it with 206 or 416.
    if (status >= 200 && status < 300) {
        response.status = int(status);
    }
    if (request.has_param("disposition")) {
        response.set_header("Content-Disposition", request.get_param_value("disposition"));
    }
    const Validators validators = validatorsOf(path);
    // "both", "etag" or "date"; another value sends neither header. If-Range is still compared
    // with the real validators, whichever were offered.
    const std::string offered =
        request.has_param("validator") ? request.get_param_value("validator") : std::string("both");
    if (offered == "both" || offered == "etag") {
        response.set_header("ETag", validators.etag);
    }
    if (offered == "both" || offered == "date") {
        response.set_header("Last-Modified", validators.lastModified);
    }
    std::uint64_t first = 0;
    if (!flag(request, "norange")) {
        response.set_header("Accept-Ranges", "bytes");
        if (const auto asked = rangeStart(request, validators)) {
            // An empty file has no first byte, so even "bytes=0-" gets 416. For 1000 bytes,
            // "bytes=400-" gives "bytes 400-999/1000" and a body of 600.
            if (*asked >= size) {
                response.status = 416;
                response.set_header("Content-Range", "bytes */" + std::to_string(size));
                return;
            }
            first = *asked;
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                     std::to_string(size - 1) + "/" +
                                                     std::to_string(size));
        }
    }
    if (traffic != nullptr) {
        // Counted before the body is sent, so a response that is dropped later counts too. The
        // start decides: a range from byte 0 carries the whole file and counts as full.
        ++(first > 0 ? traffic->rangeResponses : traffic->fullResponses);
    }
    const std::uint64_t length = size - first;
    // UINT64_MAX stands for "not asked for", as no offset gets that far. drop and stall count from
    // the start of this body, not of the file.
    const std::uint64_t drop = numberParam(request, "drop", UINT64_MAX);
    const std::uint64_t stall = numberParam(request, "stall", UINT64_MAX);
    const std::uint64_t stallMs = numberParam(request, "stallms", kDefaultStallMs);
    const bool endless = flag(request, "endless");
    const std::uint64_t rate = numberParam(request, "rate", 0);
    // "0" announces the length, "close" ends the body with the connection, and other values send
    // chunks. An endless body has no length to announce, so it is forced to chunks.
    const std::string noLength =
        endless ? "1" : (request.has_param("nolength") ? request.get_param_value("nolength") : "0");
    // Streams the body (the file from `first`); false (connection closed) at the drop.
    auto stalled = std::make_shared<bool>(false);
    // The server calls this after servePackage() has returned, so everything is captured by value.
    // The stream and the stalled flag are shared pointers because copies of the function must
    // share them.
    auto provide = [file, first, length, drop, stall, stallMs, stalled, traffic, endless, rate](
                       std::size_t offset, httplib::DataSink& sink) {
        if (offset >= drop) {
            return false;
        }
        if (offset >= stall && !*stalled) {
            // Bounded: the server's stop() waits for this handler.
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min<std::uint64_t>(stallMs, 10 * kDefaultStallMs)));
            *stalled = true;
        }
        if (offset >= length && !endless) {
            sink.done();
            return true;
        }
        const std::uint64_t end = endless ? UINT64_MAX : length;
        // A write ends exactly at the next stall or drop. With stall 70000, drop 100000 and a
        // longer file, the writes are 65536, 4464, then after the pause 30000, and the next call
        // closes the connection.
        const std::uint64_t limit = std::min(end, offset < stall ? std::min(drop, stall) : drop);
        std::size_t chunk = std::size_t(std::min<std::uint64_t>(kChunk, limit - offset));
        // A rate of 1000 sends 100 bytes per step; the chunk limit holds higher rates to 655360
        // bytes a second.
        if (rate > 0) {
            // A tenth of a second's worth every tenth of a second (at least a byte).
            chunk =
                std::size_t(std::min<std::uint64_t>(chunk, std::max<std::uint64_t>(1, rate / 10)));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::vector<char> buffer(chunk, '\0');  // past the file's end: zeros
        // An endless body can cross the file's end within one chunk: with 100 bytes left, those
        // are read and the rest of the buffer stays zero.
        const std::size_t fromFile =
            offset < length ? std::size_t(std::min<std::uint64_t>(chunk, length - offset)) : 0;
        if (fromFile > 0) {
            // The position is set afresh from the body offset; a range response adds first to get
            // the place in the file.
            file->seekg(std::streamoff(first + offset));
            if (!file->read(buffer.data(), std::streamsize(fromFile))) {
                return false;
            }
        }
        if (!sink.write(buffer.data(), chunk)) {
            return false;
        }
        if (traffic != nullptr) {
            traffic->bodyBytes += chunk;
        }
        return true;
    };
    if (noLength == "close") {
        // No length and no chunks: the body ends where the connection closes.
        response.set_content_provider("application/octet-stream", provide);
    } else if (length == 0 && noLength == "0") {
        // With a known length of 0 there is nothing for a provider to deliver. An empty file asked
        // for without a length still takes one of the other branches.
        response.set_content("", "application/octet-stream");
    } else if (noLength != "0") {
        response.set_chunked_content_provider("application/octet-stream", provide);
    } else {
        response.set_content_provider(
            std::size_t(length), "application/octet-stream",
            [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return provide(offset, sink);
            });
    }
}

}  // namespace

// The directory is copied into the handler, while traffic is kept as a bare pointer that the
// handler uses for later requests.
void addPackageRoutes(httplib::Server& server, const std::string& packageDir,
                      PackageTraffic* traffic) {
    server.Get(R"(/packages/([A-Za-z0-9._-]+))",
               [packageDir, traffic](const httplib::Request& request, httplib::Response& response) {
                   servePackage(packageDir, request, response, request.matches[1].str(), traffic);
               });
    server.Get(R"(/redirect/([0-9]{1,3})/packages/([A-Za-z0-9._-]+))",
               [](const httplib::Request& request, httplib::Response& response) {
                   // At most three digits match, so stoi cannot overflow. /redirect/3 leads to
                   // /redirect/2, /redirect/1 and then /packages, three redirects in total; 0
                   // behaves like 1.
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
