#pragma once

#include "updater/services/digest/StreamingDigest.h"
#include "updater/services/download/BodyPlacement.h"
#include "updater/services/download/DownloadObserver.h"
#include "updater/services/download/PacedProgress.h"
#include "updater/services/download/PackageFileWriter.h"
#include "updater/services/download/PartialDownload.h"
#include "updater/services/failure/FailureReason.h"
#include "updater/services/net/HttpTransfer.h"
#include "updater/services/signature/PackageVerdict.h"
#include "updater/services/tasks/Operation.h"
#include "updater/services/tasks/ReportTarget.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// Downloads the installation package at an http or https address into a download folder and
// reports progress and outcome to its DownloadObserver:
//   startTransfer(int percentage)  at every response, before its refreshUpdate: the percentage
//                                  kept from an earlier transfer (0 for a whole body),
//   refreshUpdate(int percentage)  at every response (waiting) and for each block that changes
//                                  what the window shows (PacedProgress; not waiting, and only
//                                  the newest when the observer's thread falls behind),
//   finishPackage(QString path)    once the package is verified and stored, before finishDownload
//                                  (waiting),
//   finishDownload(bool ok)        exactly once, last (waiting).
// The body goes to a partial file in the cache folder while a digest thread hashes it; only a
// package whose size and digest match the record (an offer the check has verified, signature
// included where signing keys are built in) is moved into the download folder, under the offer's
// name when it gives one, and on disk before finishPackage tells of it. After a dropped transfer
// the partial file stays and the next attempt at the same package asks only for the rest (Range,
// guarded by If-Range; BodyPlacement decides where a response's body goes); a server that sends
// the whole body again starts it over. An HTTP status of 400 or above, a transfer error, a write
// error, an idle time-out, a transfer slower than the lowest speed (its partial data stays too), a
// response announcing more than the record's size or a body growing past it (refused before the
// block is stored), or a failed verdict fails the download; cancelling aborts it without any
// report.
class OrvVersionUpdateOperation : public Operation, private HttpTransfer::Receiver {
  public:
    static constexpr long kLowSpeedLimit = 1024;              // bytes per second
    static constexpr std::chrono::seconds kLowSpeedTime{60};  // the span it is averaged over
    static constexpr double kDefaultIdleTimeout = 30.0;       // seconds

    struct Settings {
        PackageVerdict verdict;  // what the package must be
        // The name the offer gives the package ("File"; signed where keys are built in): it is
        // stored under this name, made safe (PackageFileName::safe), and a file of exactly this
        // name in the download folder (an earlier copy) is replaced. Empty: the response names it
        // (Content-Disposition, else the address's last segment), and nothing in the download
        // folder is replaced: a name taken gives the next free "name (n).ext".
        std::string fileName;
        // Where the package goes, created when missing. Empty: the download fails.
        std::string downloadFolder;
        // The private folder for the partial file (PartialDownload). Empty: the download fails.
        std::string cacheFolder;
        // Longest time in seconds without any byte from the server.
        double idleTimeout = kDefaultIdleTimeout;
        // The download fails when it averages below lowSpeedLimit bytes per second for
        // lowSpeedTime.
        long lowSpeedLimit = kLowSpeedLimit;
        std::chrono::seconds lowSpeedTime = kLowSpeedTime;
    };
    // Reported as the percentage while neither the response nor the record tells the size.
    static constexpr int kUnknownProgress = -1;
    // Largest block one receive hands over (libcurl's receive buffer; its default is 16 KiB).
    static constexpr long kReceiveBlockSize = 512 * 1024;

    OrvVersionUpdateOperation(ReportTarget<DownloadObserver> observer, std::string url,
                              Settings settings);
    ~OrvVersionUpdateOperation() override;

    void main() override;
    // Reports a failed download.
    void cannotStart() override;

    // `received` of `length` bytes as a percentage: single-precision division times 100,
    // truncated toward zero, not clamped above 100. 0 while the length is 0 or unknown (< 0).
    static int percentage(std::int64_t received, std::int64_t length);

  protected:
    void wake() override;

  private:
    // HttpTransfer::Receiver
    bool onResponse(const HttpTransfer::Response& response) override;
    // Stores a block of the body and reports the progress.
    bool onData(const char* data, std::size_t length) override;

    void didReceiveResponse(std::int64_t expectedContentLength);
    bool decideDestinationWithSuggestedFilename(const std::string& suggestedFilename);
    void didFailWithError();
    // Keeps the first reason of a failure; false, for the callbacks to return.
    bool fail(FailureReason reason);
    // The writer's last failure, with its errno.
    FailureReason writeFailure() const;
    void downloadDidFinish();

    // Creates the download folder and takes the cache folder; false when the download fails.
    bool prepareFolders();
    enum class Transfer { Completed, Failed, RangeRefused };
    Transfer runTransfer();
    // Places the coming body as `placement` says; false when the download fails.
    bool startBody(const BodyPlacement::Decision& placement,
                   const HttpTransfer::Response& response);
    bool verifyAndPublish();
    // Saves the digest's state beside the partial data that stays, for the next attempt.
    void keepDigestState();
    // Moves the verified file in, only while the partial path still names the file written, and
    // durably (PackageFileWriter::publishNumbered). Only a file at the offer's own name is
    // replaced; anything else in the way of the name makes the package take the next free
    // "name (n).ext".
    bool publish();
    int progress() const;

    std::int64_t contentDataLength = 0;
    std::int64_t recivedDataLength = 0;
    std::string destinationFilename;
    std::string sourceFileDownloadURL;
    ReportTarget<DownloadObserver> observer;
    Settings settings_;

    // Every progress report: a block's never waits, the response's waits.
    PacedProgress progress_{nullptr};

    // State of the running transfer (worker thread only).
    HttpTransfer transfer_;
    PartialDownload partial_;
    StreamingDigest digest_;
    PackageFileWriter writer_;      // hands its blocks to digest_
    std::uint64_t resumeFrom_ = 0;  // bytes kept from an earlier attempt and asked to continue
    std::uint64_t offset_ = 0;      // bytes of the package before the current response's body
    // What the current transfer's response decided; none before it.
    std::optional<BodyPlacement::Action> placement_;
    // Why the download fails: the first reason, logged at the end. Set by a callback, it ends
    // the transfer.
    FailureReason failure_;
};

}  // namespace orv
