/*
 * Downloads an update package over HTTP, continuing earlier partial data where possible, then
 * checks it against the expected verdict and publishes it in the download folder. main() drives
 * the steps; during runTransfer() the transfer calls onResponse() and onData(), which place the
 * body and pass it to the writer, and the writer's blocks go on to the digest. Steps that go wrong
 * record their reason through fail() and return false, and main() reports the outcome once at the
 * end. A cancelled download keeps its partial data and returns from main() without that report.
 */
#include "updater/services/download/OrvVersionUpdateOperation.h"

#include "updater/services/download/PackageFileName.h"
#include "updater/services/tasks/LogCategories.h"
#include "updater/text/AsciiText.h"

#include <QString>

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

namespace orv {

namespace {

bool isHttpAddress(const std::string& url) {
    return strncasecmp(url.c_str(), "http://", 7) == 0 ||
           strncasecmp(url.c_str(), "https://", 8) == 0;
}

OrvVersionUpdateOperation::Settings withDefaults(OrvVersionUpdateOperation::Settings settings) {
    // Written as a negation so that NaN, for which each comparison is false, gets the default as
    // well as zero and negative values.
    if (!(settings.idleTimeout > 0)) {
        settings.idleTimeout = OrvVersionUpdateOperation::kDefaultIdleTimeout;
    }
    return settings;
}

HttpTransfer::Options transferOptions(const OrvVersionUpdateOperation::Settings& settings) {
    HttpTransfer::Options options;
    // The cap is applied before rounding, since a huge timeout would not fit the integer type. A
    // timeout of 2.5 seconds becomes 2500 ms.
    options.idleTimeout = std::chrono::milliseconds(
        std::llround(std::min(settings.idleTimeout * 1000.0, double(LONG_MAX / 2))));
    options.lowSpeedLimit = settings.lowSpeedLimit;
    options.lowSpeedTime = settings.lowSpeedTime;
    options.receiveBlockSize = OrvVersionUpdateOperation::kReceiveBlockSize;
    return options;
}

}  // namespace

// The transfer's options are made from settings_, not from the moved-from parameter, so settings_
// has to be initialised before transfer_.
OrvVersionUpdateOperation::OrvVersionUpdateOperation(ReportTarget<DownloadObserver> observer,
                                                     std::string url, Settings settings)
    : sourceFileDownloadURL(std::move(url)),
      observer(observer),
      settings_(withDefaults(std::move(settings))),
      progress_(observer),
      transfer_(transferOptions(settings_)) {
    // The block goes on by reference, because the digest may take its memory and leave another
    // buffer for the writer.
    writer_.setBlockWritten([this](std::uint64_t offset, std::vector<char>& block,
                                   std::size_t size) { digest_.written(offset, block, size); });
}

OrvVersionUpdateOperation::~OrvVersionUpdateOperation() = default;

// Cuts off the fraction, so 1 of 3 gives 33, and does not stop at 100: 3 of 2 gives 150. An
// unknown or zero length gives 0.
int OrvVersionUpdateOperation::percentage(std::int64_t received, std::int64_t length) {
    if (length <= 0) {
        return 0;
    }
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

// Content-Length covers only the body, so the kept bytes are added to both sides: with 400 kept,
// 600 announced and 100 received, the result is 500 of 1000, or 50. Without an announced length
// the verdict's size serves as the whole.
int OrvVersionUpdateOperation::progress() const {
    const auto received = std::int64_t(offset_) + recivedDataLength;
    if (contentDataLength >= 0) {
        return percentage(received, std::int64_t(offset_) + contentDataLength);
    }
    const auto announced = std::int64_t(settings_.verdict.size());
    return announced > 0 ? percentage(received, announced) : kUnknownProgress;
}

bool OrvVersionUpdateOperation::prepareFolders() {
    if (settings_.downloadFolder.empty() || settings_.cacheFolder.empty()) {
        return fail(FailureReason::NoFolder);
    }
    std::error_code error;
    std::filesystem::create_directories(settings_.downloadFolder, error);
    if (error) {
        return fail({FailureReason::NoFolder, FailureReason::SystemError{error.value()}});
    }
    const std::string& hash = settings_.verdict.hash();
    // Partial data is found again by the package's hash, in lower case so that the spelling of the
    // hash does not matter, or by the address when there is no hash.
    partial_ = PartialDownload(settings_.cacheFolder,
                               hash.empty() ? sourceFileDownloadURL : AsciiText::lower(hash));
    switch (partial_.prepare()) {
        case PartialDownload::Preparation::Ready:
            return true;
        case PartialDownload::Preparation::Busy:
            return fail(FailureReason::Busy);
        case PartialDownload::Preparation::NoFolder:
            break;
    }
    return fail({FailureReason::NoFolder, FailureReason::SystemError{partial_.error()}});
}

// The order matters: the folders come before the partial data, the writer is closed before the
// package is verified, and the partial data is kept or removed before the outcome is reported.
void OrvVersionUpdateOperation::main() {
    if (sourceFileDownloadURL.empty() || !isHttpAddress(sourceFileDownloadURL)) {
        fail(FailureReason::BadAddress);
        didFailWithError();
        return;
    }
    if (!prepareFolders()) {
        didFailWithError();
        return;
    }
    Transfer transfer = Transfer::Failed;
    // A range the server refuses outright leaves the partial data useless: start once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        resumeFrom_ = partial_.resumableLength(settings_.verdict.size());
        offset_ = resumeFrom_;
        const auto hashed = partial_.takeDigestState();
        // The writer goes first because the digest thread opens the same path for reading and does
        // not create it. Both begin at the same length, and the digest may skip what the saved
        // state covers.
        if (!writer_.open(partial_.dataPath(), resumeFrom_) ||
            !digest_.start(partial_.dataPath(), resumeFrom_, hashed)) {
            fail(writeFailure());
            break;
        }
        transfer = runTransfer();
        if (transfer != Transfer::RangeRefused || isCancelled()) {
            break;
        }
        // Closed before the partial data is removed, so that the next round opens a new file with
        // nothing kept.
        writer_.close();
        partial_.remove();
    }
    const bool written = writer_.close();
    if (isCancelled()) {
        keepDigestState();  // the partial data stays for a later attempt
        return;
    }
    // A failed close counts as a failed download even though the whole body arrived.
    if (transfer == Transfer::Completed && !written) {
        fail(writeFailure());
    }
    if (transfer == Transfer::Completed && written && verifyAndPublish()) {
        downloadDidFinish();
        return;
    }
    // Oversized data is dropped because it can never become the package. After a failed transfer
    // the data is also dropped when none of it could be resumed.
    if (failure_.kind() == FailureReason::TooLarge ||
        (transfer != Transfer::Completed && partial_.resumableLength(0) == 0)) {
        digest_.cancel();
        partial_.remove();  // nothing a later attempt could continue
    } else {
        // After a failed verification this saves nothing: finish() has already joined the digest
        // thread, so stop() returns no state.
        keepDigestState();
    }
    didFailWithError();
}

// The digest first catches up with the bytes written (unless cancelled): the failure is reported
// that much later, and a resume needs to read none of them again.
void OrvVersionUpdateOperation::keepDigestState() {
    if (const auto hashed = digest_.stop(writer_.written())) {
        partial_.saveDigestState(*hashed);
    }
}

// Waits for the digest to reach the written length before judging. Except on cancellation, the
// partial data is removed whatever the result: a rejected body would not become right by being
// continued.
bool OrvVersionUpdateOperation::verifyAndPublish() {
    const std::uint64_t length = writer_.written();
    const auto digest = digest_.finish(length);
    if (isCancelled()) {
        return false;  // the partial data stays for a later attempt
    }
    bool ok = false;
    // No digest means that reading back failed or the file was too short; for a short file the
    // system error is 0.
    if (!digest) {
        fail({FailureReason::DiskRead, FailureReason::SystemError{digest_.error()}});
    } else if (const auto rejection = settings_.verdict.rejection(length, *digest)) {
        fail(rejection);
    } else {
        ok = publish();
    }
    partial_.remove();
    return ok;
}

// destinationFilename ends as the path the package was published at.
bool OrvVersionUpdateOperation::publish() {
    // Takes off the folder and the slash put there by decideDestinationWithSuggestedFilename():
    // with the folder "/data/pkg", the name starts at index 10. This relies on a response having
    // arrived, since substr() throws on an empty destination.
    const std::string name = destinationFilename.substr(settings_.downloadFolder.size() + 1);
    // Only the offer's own name may already hold the package: an earlier copy, replaced. A name
    // that came from the response (anyone on the path) never replaces a file of the user's.
    const auto [publication, path] = PackageFileWriter::publishNumbered(
        partial_.dataPath(), writer_.identity(), settings_.downloadFolder, name,
        settings_.fileName.empty() ? PackageFileWriter::Existing::Keep
                                   : PackageFileWriter::Existing::Replace);
    switch (publication.outcome) {
        case PackageFileWriter::Publication::Published:
            destinationFilename = path;
            return true;
        // Ends as a Rename failure like the case below; only the log tells the two apart.
        case PackageFileWriter::Publication::Replaced:
            qCInfo(downloadLog, "the partial file was replaced during the download");
            break;
        case PackageFileWriter::Publication::Failed:
            break;
    }
    return fail({FailureReason::Rename, FailureReason::SystemError{publication.error}});
}

void OrvVersionUpdateOperation::cannotStart() {
    report(observer, &DownloadObserver::finishDownload, Delivery::NoWait, false);
}

OrvVersionUpdateOperation::Transfer OrvVersionUpdateOperation::runTransfer() {
    // An AskWhole left from the first round would otherwise make a second transfer that fails
    // before its response look like another refusal.
    placement_.reset();
    HttpTransfer::Request request{sourceFileDownloadURL, {}, std::nullopt};
    // The range goes in plain headers: curl's own range option would refuse a server that
    // answers with the whole body, which is exactly the answer If-Range asks for.
    if (resumeFrom_ > 0) {
        // With 1000 bytes kept, numbered 0 to 999, the request asks for "bytes=1000-". If-Range
        // makes the server send the whole body when the validator no longer matches.
        request.headers = {"Range: bytes=" + std::to_string(resumeFrom_) + "-",
                           "If-Range: " + partial_.validator()};
    }
    const HttpTransfer::Result result = transfer_.perform(request, this);
    // Tested before the failures, because startBody() returns false for a refused range without
    // recording a reason.
    if (placement_ == BodyPlacement::Action::AskWhole) {
        return Transfer::RangeRefused;
    }
    // No failure means the transfer's final response arrived and its body ended.
    if (!result.failure && !failure_) {
        return Transfer::Completed;
    }
    if (!isCancelled()) {
        // A reason already recorded by onResponse() or onData() stays, as fail() keeps the first
        // one; the transfer's own failure is used only when there is none.
        fail(result.failure);
    }
    return Transfer::Failed;
}

// Cancelling the digest drops its result but does not finalize the hasher, so keepDigestState()
// can still save the whole blocks hashed by then.
void OrvVersionUpdateOperation::wake() {
    progress_.close();
    digest_.cancel();
    transfer_.cancel();
}

// Places the body before anything is reported, so the reported percentage already includes the
// right number of kept bytes. Cancellation is tested again after the report. A file name from the
// settings takes precedence over one derived from the response.
bool OrvVersionUpdateOperation::onResponse(const HttpTransfer::Response& response) {
    if (isCancelled()) {
        return false;
    }
    const BodyPlacement::Decision placement = BodyPlacement::decide(
        {response.status(), response.contentLength(), response.header("Content-Range")},
        resumeFrom_, settings_.verdict.size());
    placement_ = placement.action;
    if (!startBody(placement, response)) {
        return false;
    }
    didReceiveResponse(response.contentLength());
    if (isCancelled()) {
        return false;
    }
    return decideDestinationWithSuggestedFilename(
        settings_.fileName.empty()
            ? PackageFileName::suggested(response.header("Content-Disposition"),
                                         response.effectiveUrl())
            : settings_.fileName);
}

bool OrvVersionUpdateOperation::startBody(const BodyPlacement::Decision& placement,
                                          const HttpTransfer::Response& response) {
    switch (placement.action) {
        case BodyPlacement::Action::AskWhole:
            return false;
        case BodyPlacement::Action::Fail:
            if (placement.dropKept) {
                partial_.remove();
            }
            return fail(placement.failure);
        case BodyPlacement::Action::Restart:
            // With an empty file, writer and digest already stand at the first byte. Otherwise the
            // file is restarted before the digest, which reads from it and must not meet the old
            // bytes.
            if (writer_.length() > 0 &&
                (!writer_.restart() || !digest_.start(partial_.dataPath(), 0))) {
                return fail(writeFailure());
            }
            break;
        case BodyPlacement::Action::Append:
            break;
    }
    // Becomes 0 for a whole body, although resumeFrom_ still holds the length that was asked for.
    // progress() and the size check in onData() both count from here.
    offset_ = placement.offset;
    partial_.saveValidator(response.header("ETag"), response.header("Last-Modified"));
    return true;
}

void OrvVersionUpdateOperation::didReceiveResponse(std::int64_t expectedContentLength) {
    // Both counters are set before progress() reads them; a count left from an earlier response
    // would distort the first percentage.
    recivedDataLength = 0;
    contentDataLength = expectedContentLength;
    const int percentage = progress();
    report(observer, &DownloadObserver::startTransfer, Delivery::NoWait, percentage);
    progress_.response(percentage);
}

bool OrvVersionUpdateOperation::decideDestinationWithSuggestedFilename(
    const std::string& suggestedFilename) {
    destinationFilename = settings_.downloadFolder + "/" + PackageFileName::safe(suggestedFilename);
    return true;
}

bool OrvVersionUpdateOperation::onData(const char* data, std::size_t length) {
    if (isCancelled()) {
        return false;
    }
    const std::uint64_t size = settings_.verdict.size();
    // Compares with the room left instead of adding up, which cannot wrap: with a size of 1000, an
    // offset of 400 and 550 received, 50 bytes still fit and a block of 51 fails. Testing before
    // the write keeps the surplus out of the file.
    if (length > size - std::min(size, offset_ + std::uint64_t(recivedDataLength))) {
        // More than the record announced: never the package, perhaps never ending.
        return fail(FailureReason::TooLarge);
    }
    if (!writer_.write(data, length)) {
        return fail(writeFailure());
    }
    // Counted only after a successful write, so the progress never includes bytes the writer
    // refused.
    recivedDataLength += std::int64_t(length);
    progress_.block(progress());
    return true;
}

FailureReason OrvVersionUpdateOperation::writeFailure() const {
    return {FailureReason::DiskWrite, FailureReason::SystemError{writer_.error()}};
}

// Keeps the first reason, since later ones are often mere consequences of it. The result is false
// so that callers can record a failure and return in one statement.
bool OrvVersionUpdateOperation::fail(FailureReason reason) {
    if (!failure_) {
        failure_ = reason;
    }
    return false;
}

void OrvVersionUpdateOperation::didFailWithError() {
    partial_.unlock();  // whoever reacts to the outcome may start the next download
    // Progress is ended before the final report, so that finishDownload comes last.
    progress_.end();
    qCInfo(downloadLog, "download failed: %s", failure_.text().c_str());
    report(observer, &DownloadObserver::finishDownload, Delivery::Wait, false);
}

void OrvVersionUpdateOperation::downloadDidFinish() {
    partial_.unlock();  // whoever reacts to the outcome may start the next download
    progress_.end();
    // The path is reported before completion, in the order DownloadObserver lays down;
    // destinationFilename holds the name publish() really used, which may differ from the
    // suggested one.
    report(observer, &DownloadObserver::finishPackage, Delivery::Wait,
           QString::fromStdString(destinationFilename));
    report(observer, &DownloadObserver::finishDownload, Delivery::Wait, true);
}

}  // namespace orv
