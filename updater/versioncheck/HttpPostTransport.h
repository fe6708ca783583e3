#pragma once

#include "updater/services/FailureReason.h"

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace orv {

// One blocking HTTP POST over libcurl, limited to http and https (redirects included), with an
// idle time-out, a bounded reply body and cancellation from another thread.
class HttpPostTransport {
  public:
    struct Options {
        // The request fails when no byte moves for this long (connecting included).
        std::chrono::milliseconds idleTimeout{5000};
        std::size_t maxBodyBytes = 1024 * 1024;
        long maxRedirects = 10;
    };

    struct Result {
        bool error = false;        // the transfer failed, was cancelled or the body was too big
        FailureReason failure;     // why, when error is set
        bool hasResponse = false;  // a status line was received
        long statusCode = 0;       // of the last response
        std::string body;          // empty after an error
    };

    explicit HttpPostTransport(Options options);
    HttpPostTransport(const HttpPostTransport&) = delete;
    HttpPostTransport& operator=(const HttpPostTransport&) = delete;

    Result post(const std::string& url, const std::string& contentType, const std::string& body);

    // Ends a running post() at once and makes later ones fail. Safe from any thread.
    void cancel();

  private:
    struct Transfer;

    Options options_;
    std::mutex mutex_;
    bool cancelled_ = false;
    void* multi_ = nullptr;  // CURLM* of the running post(), guarded by mutex_
};

}  // namespace orv
