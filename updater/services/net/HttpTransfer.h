#pragma once

#include "updater/services/failure/FailureReason.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// One HTTP transfer at a time over libcurl: http and https only (redirects included, up to a
// limit, never from https to http), certificates verified, an idle time-out, an optional overall
// deadline, lowest speed and cap on the body, and cancellation from any thread. The final response
// (neither an interim one nor a followed redirect) goes to a Receiver, or, without one, into the
// result; body bytes that come without a final response fail the transfer (NoResponse).
class HttpTransfer {
  public:
    struct Options {
        // The transfer fails when no byte moves for this long (connecting included).
        std::chrono::milliseconds idleTimeout{5000};
        // The transfer fails when it has not ended this long after it started; 0: no deadline.
        std::chrono::milliseconds deadline{0};
        std::uint64_t maxBodyBytes = 0;  // 0: no cap
        long maxRedirects = 10;
        long receiveBlockSize = 0;  // largest block handed over at once; 0: libcurl's own
        // The transfer fails when it moves fewer than lowSpeedLimit bytes per second for
        // lowSpeedTime (libcurl's measure: the average of the last few seconds); 0: no rule.
        long lowSpeedLimit = 0;
        std::chrono::seconds lowSpeedTime{0};
        // Certificates to trust instead of the system's (a test's own authority); empty: system.
        std::string caFile;
    };

    struct Request {
        std::string url;
        std::vector<std::string> headers;     // "Name: value"
        std::optional<std::string> postBody;  // none: GET
    };

    // The final response, while its headers have just ended.
    class Response {
      public:
        long status() const;
        // The value of the header's last occurrence in this response; empty when absent.
        std::string header(const char* name) const;
        // The values of every occurrence of the header in this response, in order.
        std::vector<std::string> headerValues(const char* name) const;
        // Content-Length, or -1 when the body is chunked or its length is not given.
        std::int64_t contentLength() const;
        // The address that answered, after redirects.
        std::string effectiveUrl() const;

      private:
        friend class HttpTransfer;
        explicit Response(CURL* easy) : easy_(easy) {}
        CURL* easy_;
    };

    class Receiver {
      public:
        virtual ~Receiver() = default;
        // The final response's headers have arrived; false ends the transfer.
        virtual bool onResponse(const Response& response) = 0;
        // A block of its body; false ends the transfer.
        virtual bool onData(const char* bytes, std::size_t length) = 0;
    };

    struct Result {
        FailureReason failure;  // None when the transfer completed with a final response
        long status = 0;        // of the last response; 0 when none arrived
        std::string body;       // the final response's body, when there is no receiver
    };

    HttpTransfer();
    explicit HttpTransfer(Options options);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    Result perform(const Request& request, Receiver* receiver = nullptr);

    // Ends a running perform() at once and makes later ones fail. Safe from any thread.
    void cancel();

    // The schemes a transfer that starts at `url` may be redirected to: from https only https.
    static const char* redirectProtocols(const std::string& url);

  private:
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t,
                          curl_off_t uploaded);
    bool headersEnded();
    void setOptions(const Request& request, curl_slist* headers);
    FailureReason run();
    void touch() { lastActivity_ = std::chrono::steady_clock::now(); }

    Options options_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;  // woken by cancel()
    std::atomic<bool> cancelled_{false};

    // State of the running perform().
    Receiver* receiver_ = nullptr;
    Result* result_ = nullptr;
    bool inHeaderBlock_ = false;  // between a status line and the blank line after it
    bool responded_ = false;      // a final response has arrived
    bool tooLarge_ = false;
    bool bodyWithoutResponse_ = false;  // body bytes came before any final response
    std::uint64_t bodyBytes_ = 0;
    curl_off_t moved_ = 0;  // bytes sent and received, as the progress callback saw them
    std::chrono::steady_clock::time_point lastActivity_;
    std::chrono::steady_clock::time_point started_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};  // libcurl's message about a failed transfer
};

}  // namespace orv
