#pragma once

#include "updater/services/Operation.h"
#include "updater/services/PackageFileWriter.h"
#include "updater/services/ProgressChannel.h"

#include <curl/curl.h>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace orv {

// Downloads the installation package at an http or https address into the download folder and
// reports progress and outcome to its observer:
//   refreshUpdate(int percentage)  at every response (waiting) and for every block (not waiting),
//   finishPackage(QString path)    once the package is stored, before finishDownload (waiting),
//   finishDownload(bool ok)        exactly once, last (waiting).
// The body goes to a temporary file that replaces the destination only once complete. An HTTP
// status of 400 or above, a transfer error, a write error or an idle time-out fails the
// download; cancelling aborts it without any report and leaves no partial file.
class OrvVersionUpdateOperation : public Operation {
  public:
    static constexpr double kDefaultIdleTimeout = 30.0;
    static constexpr long kMaxRedirects = 10;
    // Largest block one receive hands over (and so one progress report covers), as `curl -o`.
    static constexpr long kReceiveBlockSize = 128 * 1024;

    // No observer and no address: main() ends at once.
    OrvVersionUpdateOperation() = default;
    // `idleTimeoutSeconds`: longest time without any byte from the server. An empty
    // `downloadFolder` means the user's download folder (created when missing).
    OrvVersionUpdateOperation(QObject* observer, std::string url,
                              double idleTimeoutSeconds = kDefaultIdleTimeout,
                              std::string downloadFolder = {});
    ~OrvVersionUpdateOperation() override;

    void main() override;

    // `received` of `length` bytes as a percentage: single-precision division times 100,
    // truncated toward zero, not clamped above 100. 0 while the length is 0 or unknown (< 0).
    static int percentage(std::int64_t received, std::int64_t length);

  protected:
    void wake() override;

  private:
    static std::size_t headerCallback(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t writeCallback(char* data, std::size_t size, std::size_t count, void* self);
    bool headerLine(const std::string& line);
    bool headersEnded();

    void didReceiveResponse(std::int64_t expectedContentLength);
    bool decideDestinationWithSuggestedFilename(const std::string& suggestedFilename);
    bool didReceiveDataOfLength(const char* data, std::size_t length);
    void didFailWithError();
    void downloadDidFinish();

    bool runTransfer(CURL* easy);
    std::string downloadFolder() const;

    std::int64_t contentDataLength = 0;
    std::int64_t recivedDataLength = 0;
    bool finish = false;
    std::string destinationFilename;
    std::string sourceFileDownloadURL;
    QObject* observer = nullptr;
    double idleTimeout_ = kDefaultIdleTimeout;
    std::string downloadFolder_;

    // Per-block progress, sent once per pass of the transfer loop (every block still gets its
    // own call); flushed before every other report so the order holds.
    ProgressChannel progress_{nullptr, "refreshUpdate"};

    // State of the running transfer (worker thread only).
    CURL* easy_ = nullptr;
    PackageFileWriter writer_;
    bool responded_ = false;      // a final (non-redirect) response has arrived
    bool skippingBody_ = false;   // the current response is a followed redirect
    bool failed_ = false;         // a callback decided the download fails
    bool inHeaderBlock_ = false;  // between a status line and the blank line after it
    std::string headerDisposition_;
    std::int64_t headerLength_ = -1;
    bool headerLocation_ = false;
    std::chrono::steady_clock::time_point lastActivity_;

    std::mutex wakeMutex_;
    CURLM* multi_ = nullptr;  // guarded by wakeMutex_ for wake()
};

}  // namespace orv
