/*
 * A libcurl multi handle drives a single request in a loop on the calling thread, so that between
 * steps post() can check the idle clock and the cancel flag. The libcurl callbacks collect the
 * body and note activity in a Transfer on post()'s stack. cancel() meets the loop through
 * `cancelled_` and `multi_`, both guarded by the mutex. Nothing resets `cancelled_`, so an object
 * stays cancelled for good.
 */
#include "updater/versioncheck/HttpPostTransport.h"

#include "updater/services/CurlFailure.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;

// The static local makes the global set-up run once, even when several threads construct
// transports at the same time.
void initCurlOnce() {
    static const bool initialised = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)initialised;
}

std::string userAgent() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return std::string("OrvUpdater/1.0 libcurl/") + (info ? info->version : "");
}

}  // namespace

// State of one request, handed to the libcurl callbacks as their user pointer. It must outlive the
// running transfer.
struct HttpPostTransport::Transfer {
    std::size_t maxBodyBytes = 0;
    std::string body;
    bool tooLarge = false;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t uploaded = 0;
    curl_off_t downloaded = 0;

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const std::size_t bytes = size * count;
        t->lastActivity = Clock::now();
        // The body never exceeds maxBodyBytes, so this subtraction cannot wrap, whereas adding
        // `bytes` to the size first could. With a limit of 100 and 90 bytes held, a block of 11 is
        // refused whole.
        if (bytes > t->maxBodyBytes - t->body.size()) {
            t->tooLarge = true;
            return 0;  // stops the transfer
        }
        t->body.append(data, bytes);
        return bytes;
    }
    static std::size_t onHeader(char*, std::size_t size, std::size_t count, void* self) {
        static_cast<Transfer*>(self)->lastActivity = Clock::now();
        return size * count;
    }
    static int onProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
        auto* t = static_cast<Transfer*>(self);
        // libcurl also calls this when nothing has moved, so only a changed counter counts as
        // activity; otherwise the idle time-out would never fire.
        if (dlnow != t->downloaded || ulnow != t->uploaded) {
            t->downloaded = dlnow;
            t->uploaded = ulnow;
            t->lastActivity = Clock::now();
        }
        return 0;
    }
};

HttpPostTransport::HttpPostTransport(Options options) : options_(options) {
    initCurlOnce();
}

void HttpPostTransport::cancel() {
    // The lock keeps post() from freeing the multi handle during the wakeup, which cuts a waiting
    // curl_multi_poll short.
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (multi_ != nullptr) {
        curl_multi_wakeup(static_cast<CURLM*>(multi_));
    }
}

// `error` concerns the transfer alone: a 404 that arrives completely gives error false and
// statusCode 404, so callers must look at the status as well.
HttpPostTransport::Result HttpPostTransport::post(const std::string& url,
                                                  const std::string& contentType,
                                                  const std::string& body) {
    Result result;
    result.error = true;

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                                curl_multi_cleanup);
    const std::string contentTypeHeader = "Content-Type: " + contentType;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(
        curl_slist_append(nullptr, contentTypeHeader.c_str()), curl_slist_free_all);
    // No "Expect: 100-continue" round trip.
    if (headerList && curl_slist_append(headerList.get(), "Expect:") == nullptr) {
        headerList.reset();
    }
    if (!easy || !multi || !headerList) {
        result.failure = {FailureReason::ConnectionLost, CURLE_OUT_OF_MEMORY};
        return result;
    }

    Transfer transfer;
    transfer.maxBodyBytes = options_.maxBodyBytes;
    const std::string agent = userAgent();
    // At least 1, because libcurl takes a connect time-out of 0 as its own long default.
    const long timeoutMs =
        long(std::max<std::chrono::milliseconds::rep>(1, options_.idleTimeout.count()));

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying the data, which works because `body` outlives the
    // blocking call. The explicit size lets the body hold NUL bytes.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // By libcurl's default a 301, 302 or 303 turns the POST into a GET, while 307 and 308 repeat
    // the POST.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, options_.maxRedirects);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // Refuses a reply whose announced length is too big; onBody does the counting when no length
    // is announced.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options_.maxBodyBytes));
    // Keeps libcurl from using signals for time-outs, which would not suit a program with threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    // The progress callback is called only with NOPROGRESS off.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    {
        std::lock_guard lock(mutex_);
        // Flag test and handle publication share one lock, so a cancel() either is seen here or
        // finds the handle to wake.
        if (cancelled_) {
            result.failure = FailureReason::Cancelled;
            return result;
        }
        multi_ = multi.get();
    }
    curl_multi_add_handle(multi.get(), e);

    bool aborted = false;
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result.failure = {FailureReason::ConnectionLost, CURLE_FAILED_INIT};
            aborted = true;
            break;
        }
        if (running == 0) {
            break;
        }
        const auto idle = Clock::now() - transfer.lastActivity;
        if (idle >= options_.idleTimeout) {
            result.failure = FailureReason::TimedOut;
            aborted = true;
            break;
        }
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) {
                result.failure = FailureReason::Cancelled;
                aborted = true;
                break;
            }
        }
        // The wait ends no later than the idle limit and lasts at most 200 ms. With a limit of
        // 5000 ms, 4900 idle gives a wait of 100, and 100 idle gives 200. The lower bound of 1
        // avoids spinning when the remainder rounds down to 0.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(options_.idleTimeout - idle);
        const int waitMs = int(std::clamp<std::chrono::milliseconds::rep>(left.count(), 1, 200));
        if (curl_multi_poll(multi.get(), nullptr, 0, waitMs, nullptr) != CURLM_OK) {
            result.failure = {FailureReason::ConnectionLost, CURLE_FAILED_INIT};
            aborted = true;
            break;
        }
    }

    CURLcode code = CURLE_OK;
    if (!aborted) {
        int queued = 0;
        // Stands if libcurl queued no completion message, so a missing result cannot pass for
        // success.
        code = CURLE_GOT_NOTHING;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
                code = message->data.result;
            }
        }
    }
    long status = 0;
    long redirects = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(e, CURLINFO_REDIRECT_COUNT, &redirects);
    curl_multi_remove_handle(multi.get(), e);
    {
        // Withdraws the handle before `multi` frees it on return, so a later cancel() does not
        // touch a dead handle.
        std::lock_guard lock(mutex_);
        multi_ = nullptr;
    }

    result.hasResponse = status != 0;
    result.statusCode = status;
    // Tested first because the callback's refusal reaches `code` only as a general write error.
    if (transfer.tooLarge) {
        result.failure = FailureReason::TooLarge;
    } else if (!aborted) {
        result.failure = CurlFailure::reason(code, redirects > 0);
    }
    if (aborted || code != CURLE_OK || transfer.tooLarge) {
        return result;
    }
    result.error = false;
    result.body = std::move(transfer.body);
    return result;
}

}  // namespace orv
