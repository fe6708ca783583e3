/*
 * Runs HTTP requests one at a time on a libcurl easy handle driven through a multi handle, with an
 * idle limit and an optional overall deadline. perform() prepares the request and run() alternates
 * between moving data and a bounded wait until the transfer ends or a limit passes. Meanwhile
 * libcurl calls onHeader(), onBody() and onProgress(), which record activity and hand the final
 * response to the receiver, or collect it in the result when there is none. The callbacks find the
 * current request through receiver_ and result_, which are set only while perform() runs.
 */
#include "updater/services/net/HttpTransfer.h"

#include "updater/BuildSettings.h"
#include "updater/services/net/CurlFailure.h"

#include <string.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace orv {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLongestWait{1000};  // one turn of the wait loop at most

// curl_global_init's result, from its one call.
CURLcode initCurlOnce() {
    // A function-local static is initialised once even when several threads arrive together, and
    // later callers get the same stored code.
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    return code;
}

const std::string& userAgent() {
    static const std::string agent = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        return std::string("OrvUpdater/") + kProjectVersion + " libcurl/" +
               (info ? info->version : "");
    }();
    return agent;
}

}  // namespace

long HttpTransfer::Response::status() const {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// Gives the last value when a header is repeated: with three of them `amount` is 3 and index 2 is
// fetched. The request number -1 selects the last response of a redirect chain, and CURLH_HEADER
// leaves out trailers and interim responses. A missing header reads as an empty string.
std::string HttpTransfer::Response::header(const char* name) const {
    curl_header* found = nullptr;
    if (curl_easy_header(easy_, name, 0, CURLH_HEADER, -1, &found) != CURLHE_OK) {
        return {};
    }
    if (found->amount > 1 &&
        curl_easy_header(easy_, name, found->amount - 1, CURLH_HEADER, -1, &found) != CURLHE_OK) {
        return {};
    }
    return found->value;
}

std::vector<std::string> HttpTransfer::Response::headerValues(const char* name) const {
    std::vector<std::string> values;
    curl_header* found = nullptr;
    // The call must come first in the condition, since it fills `found` before `amount` is read.
    for (std::size_t index = 0;
         curl_easy_header(easy_, name, index, CURLH_HEADER, -1, &found) == CURLHE_OK &&
         index < found->amount;
         ++index) {
        values.emplace_back(found->value);
    }
    return values;
}

// The announced body length, or -1 when there is none to rely on. A chunked reply counts as
// unannounced whatever its Content-Length says. The whole value must be a number: "1024" gives
// 1024, while an empty value, "12a" and "-5" give -1.
std::int64_t HttpTransfer::Response::contentLength() const {
    if (strcasestr(header("Transfer-Encoding").c_str(), "chunked") != nullptr) {
        return -1;
    }
    const std::string value = header("Content-Length");
    char* end = nullptr;
    const long long length = std::strtoll(value.c_str(), &end, 10);
    return end != value.c_str() && *end == '\0' && length >= 0 ? length : -1;
}

std::string HttpTransfer::Response::effectiveUrl() const {
    const char* url = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
    return url != nullptr ? url : "";
}

HttpTransfer::HttpTransfer() : HttpTransfer(Options()) {}

HttpTransfer::HttpTransfer(Options options) : options_(options) {
    // Must come before curl_easy_init(), which would otherwise do the global set-up itself and
    // leave no result to report. Handles that could not be made stay null until perform() reports
    // them.
    initCurlOnce();
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
}

HttpTransfer::~HttpTransfer() {
    // perform() detaches the easy handle before it returns, so the two are no longer linked here.
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(easy_);
}

void HttpTransfer::cancel() {
    // Set before the wake-up, so that run() finds it when its poll returns early. perform() does
    // not clear it: later calls answer Cancelled at once.
    cancelled_ = true;
    if (multi_ != nullptr) {
        curl_multi_wakeup(multi_);
    }
}

const char* HttpTransfer::redirectProtocols(const std::string& url) {
    return strncasecmp(url.c_str(), "https:", 6) == 0 ? "https" : "http,https";
}

void HttpTransfer::setOptions(const Request& request, curl_slist* headers) {
    // Drops the options of the request before, including its pointers to a body and header list
    // that may be gone by now. Open connections survive a reset and can be reused.
    curl_easy_reset(easy_);
    // Kept at 1 or more because libcurl reads 0 as its own default time-out, and below LONG_MAX so
    // that the value fits where long has 32 bits.
    const long connectMs = long(std::max<std::chrono::milliseconds::rep>(
        1, std::min<std::chrono::milliseconds::rep>(options_.idleTimeout.count(), LONG_MAX / 2)));
    errorBuffer_[0] = '\0';
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
    if (request.postBody) {
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        // libcurl does not copy the body, so the request has to outlive the transfer. The explicit
        // size lets the body hold zero bytes.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request.postBody->data());
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.postBody->size()));
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, userAgent().c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols(request.url));
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, options_.maxRedirects);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty()) {
        curl_easy_setopt(easy_, CURLOPT_CAINFO, options_.caFile.c_str());
    }
    // libcurl needs both values to measure speed, so one without the other sets neither.
    if (options_.lowSpeedLimit > 0 && options_.lowSpeedTime.count() > 0) {
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, options_.lowSpeedLimit);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, long(options_.lowSpeedTime.count()));
    }
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    // Keeps libcurl from using signals for its time-outs, which would not suit a process with
    // several threads.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    if (options_.maxBodyBytes > 0) {
        // Lets libcurl refuse a reply whose announced length is over the cap; onBody() counts the
        // bytes for replies that announce none.
        curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options_.maxBodyBytes));
    }
    if (options_.receiveBlockSize > 0) {
        curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, options_.receiveBlockSize);
    }
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    if (request.postBody) {
        // Sending the body counts as activity too; receiving is seen by the callbacks above.
        curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::onProgress);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    }
}

HttpTransfer::Result HttpTransfer::perform(const Request& request, Receiver* receiver) {
    Result result;
    if (cancelled_) {
        result.failure = FailureReason::Cancelled;
        return result;
    }
    // Owns the list until perform() returns, because libcurl keeps only the pointer. The early
    // returns below free it too.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr,
                                                                        curl_slist_free_all);
    for (const std::string& header : request.headers) {
        // Appending to a list keeps its head; only the first append makes one.
        curl_slist* list = curl_slist_append(headers.get(), header.c_str());
        if (list == nullptr) {
            result.failure = FailureReason::OutOfMemory;
            return result;
        }
        if (!headers) {
            headers.reset(list);
        }
    }
    if (easy_ == nullptr || multi_ == nullptr) {
        // A failed curl_global_init says why; otherwise libcurl could not make the handle.
        const CURLcode init = initCurlOnce();
        result.failure = CurlFailure::reason(
            init != CURLE_OK ? init : CURLE_FAILED_INIT, false,
            easy_ == nullptr ? "curl_easy_init failed" : "curl_multi_init failed");
        return result;
    }
    setOptions(request, headers.get());
    receiver_ = receiver;
    result_ = &result;
    // The handles are reused, so what the callbacks noted about the previous transfer must be
    // cleared before libcurl can call them again.
    inHeaderBlock_ = false;
    responded_ = false;
    tooLarge_ = false;
    bodyWithoutResponse_ = false;
    bodyBytes_ = 0;
    moved_ = 0;

    const CURLMcode added = curl_multi_add_handle(multi_, easy_);
    result.failure = added != CURLM_OK ? CurlFailure::reason(added) : run();
    // Done on success and failure alike, so that the next perform() can add the handle again.
    curl_multi_remove_handle(multi_, easy_);
    // Read after a failure as well: the status stays in the result although a partial body is
    // discarded below.
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &result.status);
    receiver_ = nullptr;
    result_ = nullptr;
    if (result.failure) {
        result.body.clear();
    }
    return result;
}

FailureReason HttpTransfer::run() {
    touch();
    started_ = lastActivity_;
    const bool hasDeadline = options_.deadline.count() > 0;
    for (;;) {
        if (cancelled_) {
            return FailureReason::Cancelled;
        }
        int running = 0;
        if (const CURLMcode performed = curl_multi_perform(multi_, &running);
            performed != CURLM_OK) {
            return CurlFailure::reason(performed);
        }
        int queued = 0;
        // Read before the time limits are tested, so a transfer that has just finished is not
        // reported as timed out.
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                long redirects = 0;
                curl_easy_getinfo(easy_, CURLINFO_REDIRECT_COUNT, &redirects);
                const CURLcode code = message->data.result;
                // These flags come before libcurl's code, because the callback that set them
                // stopped the transfer and libcurl knows that only as a write error.
                if (tooLarge_) {
                    return FailureReason::TooLarge;
                }
                if (bodyWithoutResponse_) {
                    return FailureReason::NoResponse;
                }
                FailureReason failure = CurlFailure::reason(code, redirects > 0, errorBuffer_);
                if (code == CURLE_OPERATION_TIMEDOUT && responded_ && options_.lowSpeedLimit > 0) {
                    // The only timer libcurl runs on a body.
                    return {FailureReason::TooSlow,
                            std::get<FailureReason::Libcurl>(failure.detail())};
                }
                if (failure) {
                    return failure;
                }
                return responded_ ? FailureReason() : FailureReason(FailureReason::NoResponse);
            }
        }
        if (running == 0) {
            return FailureReason::NoResponse;
        }
        const auto now = Clock::now();
        const auto quiet = now - lastActivity_;
        // Tested before the deadline, so TimedOut is the answer when both limits have passed.
        if (quiet >= options_.idleTimeout) {
            return FailureReason::TimedOut;
        }
        if (hasDeadline && now - started_ >= options_.deadline) {
            return FailureReason::DeadlinePassed;
        }
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(options_.idleTimeout - quiet);
        if (hasDeadline) {
            left = std::min(left, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      options_.deadline - (now - started_)));
        }
        // The cast cuts off fractions, so 1 ms is added to wake after the limit and not just
        // before it: with 9.6 ms left, 9 becomes a wait of 10. Longer waits are cut to 1000 ms.
        const int waitMs = int(std::clamp<long long>(left.count() + 1, 1, kLongestWait.count()));
        if (const CURLMcode polled = curl_multi_poll(multi_, nullptr, 0, waitMs, nullptr);
            polled != CURLM_OK) {
            return CurlFailure::reason(polled);
        }
    }
}

// libcurl passes one header line per call, with the blank line that ends a block as a call of its
// own. Returning 0 for that line ends the transfer, which is how a receiver declines a response.
std::size_t HttpTransfer::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    transfer->touch();
    if (line.substr(0, 5) == "HTTP/") {
        transfer->inHeaderBlock_ = true;
    } else if ((line == "\r\n" || line == "\n") && transfer->inHeaderBlock_) {
        // Trailers of a chunked body end with a blank line too; they start no response.
        transfer->inHeaderBlock_ = false;
        return transfer->headersEnded() ? length : 0;
    }
    return length;
}

bool HttpTransfer::headersEnded() {
    const Response response(easy_);
    const long status = response.status();
    if (status < 200) {
        return true;  // interim response; the real one follows
    }
    // A redirect that libcurl follows is not the answer; libcurl drops its body itself.
    if (status >= 300 && status < 400 && !response.header("Location").empty()) {
        return true;
    }
    // From here on onBody() accepts data, and a libcurl time-out can count as TooSlow.
    responded_ = true;
    bodyBytes_ = 0;
    if (receiver_ == nullptr) {
        result_->body.clear();
        return true;
    }
    const bool more = receiver_->onResponse(response);
    touch();  // the receiver may have waited for its observer
    return more;
}

std::size_t HttpTransfer::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    const std::size_t length = size * count;
    transfer->touch();
    if (!transfer->responded_) {
        // After a 101, or under a status line libcurl reads as one but that starts no response
        // here (such as "http/1.1"): bytes that answer nothing, never a body.
        transfer->bodyWithoutResponse_ = true;
        return 0;
    }
    const std::uint64_t cap = transfer->options_.maxBodyBytes;
    // Written as a subtraction so that no sum can overflow; bodyBytes_ never exceeds the cap, so
    // it cannot wrap either. With a cap of 100 and 90 bytes counted, a block of 10 passes and one
    // of 11 is refused whole.
    if (cap > 0 && length > cap - transfer->bodyBytes_) {
        transfer->tooLarge_ = true;
        return 0;
    }
    transfer->bodyBytes_ += length;
    if (transfer->receiver_ == nullptr) {
        transfer->result_->body.append(data, length);
        return length;
    }
    return transfer->receiver_->onData(data, length) ? length : 0;
}

int HttpTransfer::onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t,
                             curl_off_t uploaded) {
    auto* transfer = static_cast<HttpTransfer*>(self);
    // libcurl also calls this when nothing moves, so only a changed total counts as activity. If
    // 4096 bytes were sent and the next call still says 4096, the idle time runs on.
    if (downloaded + uploaded != transfer->moved_) {
        transfer->moved_ = downloaded + uploaded;
        transfer->touch();
    }
    // Any other value could make libcurl abort the transfer.
    return 0;
}

}  // namespace orv
