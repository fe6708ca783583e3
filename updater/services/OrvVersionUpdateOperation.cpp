/*
 * Downloads a package with libcurl into a partial file that a later attempt can continue, checks
 * it against the expected verdict and publishes it under a name taken from the response. main()
 * resolves the folders, runs at most two transfers and reports the outcome. runTransfer() drives a
 * multi handle whose callbacks parse the headers, place the body and feed the writer, the digest
 * and the progress channel. The callbacks run inside curl_multi_perform, on the thread of main();
 * wake() may come from another one, so multi_ is guarded by wakeMutex_.
 */
#include "updater/services/OrvVersionUpdateOperation.h"

#include "updater/services/CurlFailure.h"
#include "updater/services/LogCategories.h"
#include "updater/services/PackageFileName.h"
#include "updater/text/AsciiText.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace orv {

namespace {

// Blanks around a header's name and value, and the line end.
constexpr std::string_view kBlanks = " \t\r\n";

// libcurl wants its global set-up done before other calls; call_once makes downloads that start at
// the same time wait for a single initialisation.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isHttpAddress(const std::string& url) {
    return strncasecmp(url.c_str(), "http://", 7) == 0 ||
           strncasecmp(url.c_str(), "https://", 8) == 0;
}

}  // namespace

OrvVersionUpdateOperation::OrvVersionUpdateOperation(QObject* observer, std::string url,
                                                     Settings settings)
    : sourceFileDownloadURL(std::move(url)),
      observer(observer),
      settings_(std::move(settings)),
      progress_(observer, "refreshUpdate") {
    // The negated comparison also catches NaN, which "<= 0" would let through.
    if (!(settings_.idleTimeout > 0)) {
        settings_.idleTimeout = kDefaultIdleTimeout;
    }
}

OrvVersionUpdateOperation::~OrvVersionUpdateOperation() = default;

int OrvVersionUpdateOperation::percentage(std::int64_t received, std::int64_t length) {
    if (length <= 0) {
        return 0;
    }
    // 2 of 3 bytes give 66.67 and so 66; 300 of 200 give 150. The limits below are powers of two
    // because INT_MAX has no exact float value.
    const float value = float(received) / float(length) * 100.0f;
    // Far more bytes than announced would leave the int range; converting that is undefined.
    if (value >= 2147483648.0f) {
        return INT_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT_MIN;
    }
    return int(value);
}

// Both counts include the kept bytes: with 600 kept, 150 received and a Content-Length of 400 for
// the rest, this is 750 of 1000, or 75. Without a Content-Length the size in the verdict takes its
// place.
int OrvVersionUpdateOperation::progress() const {
    const auto received = std::int64_t(offset_) + recivedDataLength;
    if (contentDataLength >= 0) {
        return percentage(received, std::int64_t(offset_) + contentDataLength);
    }
    const auto announced = std::int64_t(settings_.verdict.size());
    return announced > 0 ? percentage(received, announced) : kUnknownProgress;
}

// An empty result means there is no usable folder: none is set or known to the system, or it
// cannot be created. mkpath also succeeds when the folder already exists.
std::string OrvVersionUpdateOperation::downloadFolder() const {
    QString folder = settings_.downloadFolder.empty()
                         ? QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                         : QString::fromStdString(settings_.downloadFolder);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        return {};
    }
    return folder.toStdString();
}

std::string OrvVersionUpdateOperation::cacheFolder() const {
    if (!settings_.cacheFolder.empty()) {
        return settings_.cacheFolder;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? std::string() : cache.toStdString() + "/OrvBrowser";
}

void OrvVersionUpdateOperation::main() {
    if (sourceFileDownloadURL.empty() || !isHttpAddress(sourceFileDownloadURL)) {
        fail(FailureReason::BadAddress);
        didFailWithError();
        return;
    }
    // The resolved folder replaces the setting, because decideDestinationWithSuggestedFilename()
    // builds the final path from it.
    settings_.downloadFolder = downloadFolder();
    const std::string cache = cacheFolder();
    // The lower-cased digest gives "AB12" and "ab12" the same partial data, whatever the address;
    // without a digest the address identifies it.
    const std::string& hash = settings_.verdict.hash();
    partial_ =
        PartialDownload(cache, hash.empty() ? sourceFileDownloadURL : AsciiText::lower(hash));
    initCurlOnce();
    // The tests run from left to right, so prepare() is called only when both folders are known.
    CURL* easy = settings_.downloadFolder.empty() || cache.empty() || !partial_.prepare()
                     ? nullptr
                     : curl_easy_init();
    if (easy == nullptr) {
        fail(FailureReason::NoFolder);
        didFailWithError();
        return;
    }
    Transfer transfer = Transfer::Failed;
    // A range the server refuses outright leaves the partial data useless: start once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // resumeFrom_ stays the start that is asked for, while offset_ drops to 0 in startBody()
        // when the server sends the whole package instead.
        resumeFrom_ = partial_.resumableLength(settings_.verdict.size());
        offset_ = resumeFrom_;
        // The digest covers the kept bytes as well as the new ones, so it starts on the same file
        // and length as the writer.
        if (!writer_.open(partial_.dataPath(), resumeFrom_) ||
            !digest_.start(partial_.dataPath(), resumeFrom_)) {
            fail({FailureReason::DiskWrite, errno});
            break;
        }
        transfer = runTransfer(easy);
        if (transfer != Transfer::RangeRefused || isCancelled()) {
            break;
        }
        writer_.close();
        partial_.remove();
        // The reset drops all options, and runTransfer() sets them again. With nothing kept, the
        // second attempt sends no Range, and a further 416 is then an ordinary HTTP error.
        curl_easy_reset(easy);
    }
    curl_easy_cleanup(easy);
    easy_ = nullptr;
    // The result of close() counts: a transfer that curl completed still fails when the file does
    // not close properly.
    const bool written = writer_.close();
    if (isCancelled()) {
        // The partial data stays for a later attempt.
        finish = true;
        return;
    }
    if (transfer == Transfer::Completed && !written) {
        fail({FailureReason::DiskWrite, errno});
    }
    if (transfer == Transfer::Completed && written && verifyAndPublish()) {
        downloadDidFinish();
        return;
    }
    digest_.cancel();
    if (transfer != Transfer::Completed && partial_.resumableLength(0) == 0) {
        partial_.remove();  // nothing a later attempt could continue
    }
    didFailWithError();
}

// Checks length and digest before the file gets its final name, so a rejected package never
// appears in the download folder.
bool OrvVersionUpdateOperation::verifyAndPublish() {
    const std::uint64_t length = writer_.written();
    const auto digest = digest_.finish(length);
    if (isCancelled()) {
        return false;  // the partial data stays for a later attempt
    }
    bool ok = false;
    if (!digest) {
        fail(FailureReason::DiskRead);
    } else if (const auto rejection = settings_.verdict.rejection(length, *digest)) {
        fail(rejection);
    } else {
        // fail() returns false, so ok stays false when publishing fails.
        ok = PackageFileWriter::publish(partial_.dataPath(), destinationFilename) ||
             fail(FailureReason::Rename);
    }
    // A rejected file has to go as well, or the next attempt would continue bytes that already
    // failed the check.
    partial_.remove();
    return ok;
}

// Does not wait for the observer, unlike the reports that main() ends with.
void OrvVersionUpdateOperation::cannotStart() {
    report(observer, "finishDownload", Delivery::NoWait, false);
}

// Runs one request on its own multi handle rather than with curl_easy_perform, so that the loop
// can keep the idle time-out, send queued progress and be woken by a cancel.
OrvVersionUpdateOperation::Transfer OrvVersionUpdateOperation::runTransfer(CURL* easy) {
    easy_ = easy;
    responded_ = false;
    failed_ = false;
    rangeRefused_ = false;
    const double idleTimeout = settings_.idleTimeout;
    // The limit is applied while the value is still a double, because converting one beyond the
    // range of long is undefined. Half of LONG_MAX leaves room for rounding.
    const long connectMs = long(std::min(idleTimeout * 1000.0, double(LONG_MAX / 2)));
    curl_easy_setopt(easy, CURLOPT_URL, sourceFileDownloadURL.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // curl's own default for redirects also admits FTP.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Keeps curl from using signals for its time-outs, which does not suit a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBlockSize);
    // A time-out of 0.0004 seconds truncates to 0 ms, which curl would take as its long built-in
    // default; the minimum of 1 prevents that.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(connectMs, 1L));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OrvVersionUpdateOperation::headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OrvVersionUpdateOperation::writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // The range goes in plain headers: curl's own range option would refuse a server that
    // answers with the whole body, which is exactly the answer If-Range asks for.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr,
                                                                        curl_slist_free_all);
    // With 600 bytes kept this asks for "bytes=600-". If-Range makes the server send the rest only
    // while the package still matches the stored validator, and the whole package otherwise.
    if (resumeFrom_ > 0) {
        const std::string range = "Range: bytes=" + std::to_string(resumeFrom_) + "-";
        const std::string guard = "If-Range: " + partial_.validator();
        headers.reset(curl_slist_append(nullptr, range.c_str()));
        // A failed append returns null and leaves the list as it was, so `headers` still frees the
        // first entry. A successful one keeps the same head, so `headers` owns both.
        curl_slist* list = headers ? curl_slist_append(headers.get(), guard.c_str()) : nullptr;
        if (list == nullptr) {
            fail({FailureReason::ConnectionLost, CURLE_OUT_OF_MEMORY});
            return Transfer::Failed;
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    }

    CURLM* multi = curl_multi_init();
    if (multi == nullptr) {
        fail({FailureReason::ConnectionLost, CURLE_OUT_OF_MEMORY});
        return Transfer::Failed;
    }
    curl_multi_add_handle(multi, easy);
    {
        // From here on wake() can interrupt the poll below. A cancel flagged earlier is caught by
        // the loop condition.
        std::lock_guard lock(wakeMutex_);
        multi_ = multi;
    }
    CURLcode result = CURLE_OK;
    bool done = false;
    bool timedOut = false;
    // The idle clock starts before the connection does, so name lookup and handshake count as
    // quiet time until the first header arrives.
    lastActivity_ = std::chrono::steady_clock::now();
    auto lastFlush = lastActivity_;
    const auto idle = std::chrono::duration<double>(idleTimeout);
    while (!done && !isCancelled()) {
        int running = 0;
        const CURLMcode performed = curl_multi_perform(multi, &running);
        const auto now = std::chrono::steady_clock::now();
        if (now - lastFlush >= kProgressInterval) {
            progress_.flush();
            lastFlush = now;
        }
        if (performed != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0) {
            done = true;
            break;
        }
        const auto quiet = std::chrono::steady_clock::now() - lastActivity_;
        if (quiet >= idle) {
            timedOut = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idle - quiet);
        // Reports still queued go out after at most one interval, even when no data comes.
        const long long longest = progress_.hasQueued() ? kProgressInterval.count() : 1000;
        // The added millisecond makes up for the truncation above: with 0.4 ms left the wait is 1
        // ms, not 0, and the loop does not spin. Socket activity or wake() ends the wait sooner.
        const int waitMs = int(std::clamp<long long>(left.count() + 1, 1, longest));
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
    {
        // Cleared under the lock before the handle is freed, so wake() cannot use a dead handle.
        std::lock_guard lock(wakeMutex_);
        multi_ = nullptr;
    }
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    // The easy handle outlives this call but `headers` does not, so the option must not keep
    // pointing at the list.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    // Tested before curl's result, because the callback that refuses the range makes curl end with
    // a write error.
    if (rangeRefused_) {
        return Transfer::RangeRefused;
    }
    // CURLE_OK alone is not enough: responded_ shows that headersEnded() accepted a final
    // response, and failed_ that a callback gave up.
    const bool completed = done && !timedOut && result == CURLE_OK && responded_ && !failed_;
    if (completed || isCancelled()) {
        return completed ? Transfer::Completed : Transfer::Failed;
    }
    long redirects = 0;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
    if (timedOut) {
        fail(FailureReason::TimedOut);
    } else if (result != CURLE_OK) {
        fail(CurlFailure::reason(result, redirects > 0));
    } else {
        fail(FailureReason::NoResponse);
    }
    return Transfer::Failed;
}

// Gets a worker moving wherever it may be waiting: on the observer, on the digest or in the poll.
// libcurl allows curl_multi_wakeup from another thread, and a call made between two polls ends the
// next one at once.
void OrvVersionUpdateOperation::wake() {
    progress_.close();
    digest_.cancel();
    std::lock_guard lock(wakeMutex_);
    if (multi_ != nullptr) {
        curl_multi_wakeup(multi_);
    }
}

// curl takes a count other than the one it passed as an error, so returning 0 aborts the transfer.
// The data has no terminating null, hence the explicit length.
std::size_t OrvVersionUpdateOperation::headerCallback(char* data, std::size_t size,
                                                      std::size_t count, void* self) {
    auto* operation = static_cast<OrvVersionUpdateOperation*>(self);
    const std::size_t length = size * count;
    return operation->headerLine(std::string(data, length)) ? length : 0;
}

std::size_t OrvVersionUpdateOperation::writeCallback(char* data, std::size_t size,
                                                     std::size_t count, void* self) {
    auto* operation = static_cast<OrvVersionUpdateOperation*>(self);
    const std::size_t length = size * count;
    return operation->didReceiveDataOfLength(data, length) ? length : 0;
}

bool OrvVersionUpdateOperation::headerLine(const std::string& line) {
    lastActivity_ = std::chrono::steady_clock::now();
    if (isCancelled()) {
        return false;
    }
    // A redirect or an interim response brings a header block of its own. Forgetting the earlier
    // values keeps a file name or length of one response from being applied to the next.
    if (line.rfind("HTTP/", 0) == 0) {
        inHeaderBlock_ = true;
        headerDisposition_.clear();
        headerLength_ = -1;
        headerLocation_ = false;
        headerETag_.clear();
        headerLastModified_.clear();
        headerContentRange_.clear();
        return true;
    }
    if (line == "\r\n" || line == "\n") {
        // Trailers of a chunked body end with a blank line too; they start no response.
        const bool ended = inHeaderBlock_;
        inHeaderBlock_ = false;
        return !ended || headersEnded();
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
        return true;
    }
    const std::string name = AsciiText::lower(AsciiText::trim(line.substr(0, colon), kBlanks));
    const std::string value = AsciiText::trim(line.substr(colon + 1), kBlanks);
    if (name == "content-disposition") {
        headerDisposition_ = value;
    } else if (name == "etag") {
        headerETag_ = value;
    } else if (name == "last-modified") {
        headerLastModified_ = value;
    } else if (name == "content-range") {
        headerContentRange_ = value;
    } else if (name == "location") {
        headerLocation_ = !value.empty();
    } else if (name == "content-length") {
        char* end = nullptr;
        const long long parsed = std::strtoll(value.c_str(), &end, 10);
        // The whole value must be a non-negative number: "400" is taken, while "400x", "-5" and an
        // empty value leave the length unknown.
        headerLength_ = (end != value.c_str() && *end == '\0' && parsed >= 0) ? parsed : -1;
    } else if (name == "transfer-encoding" &&
               AsciiText::lower(value).find("chunked") != std::string::npos) {
        headerLength_ = -1;
    }
    return true;
}

// Runs at the blank line that ends a header block and decides what the coming body is. Returning
// false aborts the transfer through headerCallback().
bool OrvVersionUpdateOperation::headersEnded() {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) {
        return true;  // interim response; the real one follows
    }
    if (status >= 300 && status < 400 && headerLocation_) {
        skippingBody_ = true;  // followed redirect: its body is not the package
        return true;
    }
    skippingBody_ = false;
    // The server has nothing from the asked position on, for instance with 600 bytes kept of a
    // package that now has 500. No failure is recorded, since main() drops the kept bytes and
    // starts again.
    if (status == 416 && resumeFrom_ > 0) {
        rangeRefused_ = true;
        return false;
    }
    if (status >= 400) {
        failed_ = true;
        return fail({FailureReason::HttpStatus, status});
    }
    if (!startBody(status)) {
        failed_ = true;
        return false;
    }
    responded_ = true;
    // Comes after startBody(), because the percentage reported here depends on offset_.
    didReceiveResponse(headerLength_);
    if (isCancelled()) {
        return false;
    }
    // The report above waits for the observer; without this restart of the idle clock, a slow
    // observer would count as silence from the server.
    lastActivity_ = std::chrono::steady_clock::now();
    const char* effective = nullptr;
    // This is the address after redirects, so a name taken from it is that of the place that
    // finally served the package.
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective);
    return decideDestinationWithSuggestedFilename(
        PackageFileName::suggested(headerDisposition_, effective ? effective : ""));
}

// Places the coming body: after the kept bytes when this is the asked-for continuation,
// otherwise at the start of an emptied file.
bool OrvVersionUpdateOperation::startBody(long status) {
    if (status == 206) {
        // "bytes FIRST-LAST/TOTAL": the body must start exactly where the kept bytes end.
        unsigned long long first = 0;
        unsigned long long last = 0;
        char slash = 0;
        // With 600 bytes kept, "bytes 600-999/1000" continues them and "bytes 500-999/1000" does
        // not. A missing header leaves an empty string, which fails the match too.
        const bool continues = !responded_ &&
                               std::sscanf(headerContentRange_.c_str(), "bytes %llu-%llu%c", &first,
                                           &last, &slash) == 3 &&
                               slash == '/' && first == resumeFrom_ && last >= first;
        if (!continues) {
            partial_.remove();
            return fail(FailureReason::BadContinuation);
        }
        offset_ = resumeFrom_;
    } else {
        // A status other than 206 brings the whole package, so kept bytes are dropped and the
        // digest starts over with the file. An empty file needs neither.
        offset_ = 0;
        if (writer_.length() > 0 &&
            (!writer_.restart() || !digest_.start(partial_.dataPath(), 0))) {
            return fail({FailureReason::DiskWrite, errno});
        }
    }
    // Saved before the body arrives, so that a transfer broken off midway can still be continued
    // with If-Range.
    partial_.saveValidator(headerETag_, headerLastModified_);
    return true;
}

void OrvVersionUpdateOperation::didReceiveResponse(std::int64_t expectedContentLength) {
    recivedDataLength = 0;
    contentDataLength = expectedContentLength;
    // Older percentages must go out before the one for the new response.
    progress_.flush();
    report(observer, "refreshUpdate", Delivery::Wait, progress());
}

bool OrvVersionUpdateOperation::decideDestinationWithSuggestedFilename(
    const std::string& suggestedFilename) {
    // The name comes from the server; safe() reduces it to a single path component, which keeps
    // the destination inside the download folder.
    destinationFilename = settings_.downloadFolder + "/" + PackageFileName::safe(suggestedFilename);
    return true;
}

bool OrvVersionUpdateOperation::didReceiveDataOfLength(const char* data, std::size_t length) {
    // The block is dropped but still counts as taken, since returning false would end the transfer
    // at the redirect.
    if (skippingBody_) {
        return true;
    }
    lastActivity_ = std::chrono::steady_clock::now();
    if (isCancelled()) {
        failed_ = true;
        return false;
    }
    if (!writer_.isOpen() || !writer_.write(data, length)) {
        failed_ = true;
        return fail({FailureReason::DiskWrite, errno});
    }
    recivedDataLength += std::int64_t(length);
    // The digest reads the bytes back from the file, so it learns of the new length only after the
    // block is written.
    digest_.grownTo(writer_.written());
    progress_.push(progress());
    return true;
}

// Keeps the first reason: when a callback fails, curl adds a write error of its own, which would
// hide the HTTP status or errno. The result is always false, so callers can return it directly.
bool OrvVersionUpdateOperation::fail(FailureReason reason) {
    if (!failure_) {
        failure_ = reason;
    }
    return false;
}

void OrvVersionUpdateOperation::didFailWithError() {
    qCInfo(downloadLog, "download failed: %s", failure_.text().c_str());
    progress_.flush();
    report(observer, "finishDownload", Delivery::Wait, false);
    finish = true;
}

void OrvVersionUpdateOperation::downloadDidFinish() {
    progress_.flush();
    report(observer, "finishPackage", Delivery::Wait, QString::fromStdString(destinationFilename));
    report(observer, "finishDownload", Delivery::Wait, true);
    finish = true;
}

}  // namespace orv
