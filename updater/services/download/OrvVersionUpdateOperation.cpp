#include "updater/services/download/OrvVersionUpdateOperation.h"

#include "updater/services/download/PackageFileName.h"
#include "updater/services/tasks/LogCategories.h"
#include "updater/text/AsciiText.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

namespace orv {

namespace {

std::int64_t steadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isHttpAddress(const std::string& url) {
    return strncasecmp(url.c_str(), "http://", 7) == 0 ||
           strncasecmp(url.c_str(), "https://", 8) == 0;
}

OrvVersionUpdateOperation::Settings withDefaults(OrvVersionUpdateOperation::Settings settings) {
    if (!(settings.idleTimeout > 0)) {
        settings.idleTimeout = OrvVersionUpdateOperation::kDefaultIdleTimeout;
    }
    return settings;
}

HttpTransfer::Options transferOptions(const OrvVersionUpdateOperation::Settings& settings) {
    HttpTransfer::Options options;
    options.idleTimeout = std::chrono::milliseconds(
        std::llround(std::min(settings.idleTimeout * 1000.0, double(LONG_MAX / 2))));
    options.lowSpeedLimit = settings.lowSpeedLimit;
    options.lowSpeedTime = settings.lowSpeedTime;
    options.receiveBlockSize = OrvVersionUpdateOperation::kReceiveBlockSize;
    return options;
}

}  // namespace

OrvVersionUpdateOperation::OrvVersionUpdateOperation(QObject* observer, std::string url,
                                                     Settings settings)
    : sourceFileDownloadURL(std::move(url)),
      observer(observer),
      settings_(withDefaults(std::move(settings))),
      progress_(observer, "refreshUpdate"),
      transfer_(transferOptions(settings_)) {
    writer_.setBlockWritten([this](std::uint64_t offset, std::vector<char>& block,
                                   std::size_t size) { digest_.written(offset, block, size); });
}

OrvVersionUpdateOperation::~OrvVersionUpdateOperation() = default;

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

int OrvVersionUpdateOperation::progress() const {
    const auto received = std::int64_t(offset_) + recivedDataLength;
    if (contentDataLength >= 0) {
        return percentage(received, std::int64_t(offset_) + contentDataLength);
    }
    const auto announced = std::int64_t(settings_.verdict.size());
    return announced > 0 ? percentage(received, announced) : kUnknownProgress;
}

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
    settings_.downloadFolder = downloadFolder();
    const std::string cache = cacheFolder();
    const std::string& hash = settings_.verdict.hash();
    partial_ =
        PartialDownload(cache, hash.empty() ? sourceFileDownloadURL : AsciiText::lower(hash));
    const auto prepared = settings_.downloadFolder.empty() || cache.empty()
                              ? PartialDownload::Preparation::NoFolder
                              : partial_.prepare();
    if (prepared != PartialDownload::Preparation::Ready) {
        fail(prepared == PartialDownload::Preparation::Busy ? FailureReason::Busy
                                                            : FailureReason::NoFolder);
        didFailWithError();
        return;
    }
    Transfer transfer = Transfer::Failed;
    // A range the server refuses outright leaves the partial data useless: start once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        resumeFrom_ = partial_.resumableLength(settings_.verdict.size());
        offset_ = resumeFrom_;
        const auto hashed = partial_.takeDigestState();
        if (!writer_.open(partial_.dataPath(), resumeFrom_) ||
            !digest_.start(partial_.dataPath(), resumeFrom_, hashed)) {
            fail(writeFailure());
            break;
        }
        transfer = runTransfer();
        if (transfer != Transfer::RangeRefused || isCancelled()) {
            break;
        }
        writer_.close();
        partial_.remove();
    }
    const bool written = writer_.close();
    if (isCancelled()) {
        keepDigestState();  // the partial data stays for a later attempt
        finish = true;
        return;
    }
    if (transfer == Transfer::Completed && !written) {
        fail(writeFailure());
    }
    if (transfer == Transfer::Completed && written && verifyAndPublish()) {
        downloadDidFinish();
        return;
    }
    if (failure_.kind() == FailureReason::TooLarge ||
        (transfer != Transfer::Completed && partial_.resumableLength(0) == 0)) {
        digest_.cancel();
        partial_.remove();  // nothing a later attempt could continue
    } else {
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
        ok = publish();
    }
    partial_.remove();
    return ok;
}

// destinationFilename ends as the path the package was published at.
bool OrvVersionUpdateOperation::publish() {
    const std::string name = destinationFilename.substr(settings_.downloadFolder.size() + 1);
    // Only the offer's own name may already hold the package: an earlier copy, replaced. A name
    // that came from the response (anyone on the path) never replaces a file of the user's.
    const bool offered = !settings_.fileName.empty();
    for (int number = 1; number <= kMaxNameNumber; ++number) {
        const std::string path =
            settings_.downloadFolder + "/" + PackageFileName::numbered(name, number);
        struct stat status {};
        const bool taken = ::lstat(path.c_str(), &status) == 0;
        const bool earlierCopy = taken && offered && number == 1 && S_ISREG(status.st_mode);
        if (taken && !earlierCopy) {
            continue;
        }
        const auto publication = PackageFileWriter::publish(
            partial_.dataPath(), writer_.identity(), path,
            earlierCopy ? PackageFileWriter::Existing::Replace : PackageFileWriter::Existing::Keep);
        switch (publication.outcome) {
            case PackageFileWriter::Publication::Published:
                destinationFilename = path;
                return true;
            case PackageFileWriter::Publication::Replaced:
                qCInfo(downloadLog, "the partial file was replaced during the download");
                return fail(FailureReason::Rename);
            case PackageFileWriter::Publication::Failed:
                if (publication.error == EISDIR || publication.error == EEXIST) {
                    continue;  // something came in the way meanwhile
                }
                return fail({FailureReason::Rename, FailureReason::SystemError{publication.error}});
        }
    }
    return fail(FailureReason::Rename);
}

void OrvVersionUpdateOperation::cannotStart() {
    report(observer, "finishDownload", Delivery::NoWait, false);
}

OrvVersionUpdateOperation::Transfer OrvVersionUpdateOperation::runTransfer() {
    failed_ = false;
    rangeRefused_ = false;
    HttpTransfer::Request request{sourceFileDownloadURL, {}, std::nullopt};
    // The range goes in plain headers: curl's own range option would refuse a server that
    // answers with the whole body, which is exactly the answer If-Range asks for.
    if (resumeFrom_ > 0) {
        request.headers = {"Range: bytes=" + std::to_string(resumeFrom_) + "-",
                           "If-Range: " + partial_.validator()};
    }
    const HttpTransfer::Result result = transfer_.perform(request, this);
    if (rangeRefused_) {
        return Transfer::RangeRefused;
    }
    // No failure means the transfer's final response arrived and its body ended.
    if (!result.failure && !failed_) {
        return Transfer::Completed;
    }
    if (!isCancelled()) {
        fail(result.failure);
    }
    return Transfer::Failed;
}

void OrvVersionUpdateOperation::wake() {
    progress_.close();
    digest_.cancel();
    transfer_.cancel();
}

bool OrvVersionUpdateOperation::onResponse(const HttpTransfer::Response& response) {
    if (isCancelled()) {
        return false;
    }
    const long status = response.status();
    if (status == 416 && resumeFrom_ > 0) {
        rangeRefused_ = true;
        return false;
    }
    if (status >= 400) {
        failed_ = true;
        return fail(FailureReason::httpStatus(status));
    }
    if (announcesTooMuch(response)) {
        failed_ = true;
        return fail(FailureReason::TooLarge);
    }
    if (!startBody(response)) {
        failed_ = true;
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

// Places the coming body: after the kept bytes when this is the asked-for continuation,
// otherwise at the start of an emptied file.
bool OrvVersionUpdateOperation::startBody(const HttpTransfer::Response& response) {
    if (response.status() == 206) {
        // "bytes FIRST-LAST/TOTAL": the body must start exactly where the kept bytes end.
        unsigned long long first = 0;
        unsigned long long last = 0;
        char slash = 0;
        const bool continues = std::sscanf(response.header("Content-Range").c_str(),
                                           "bytes %llu-%llu%c", &first, &last, &slash) == 3 &&
                               slash == '/' && first == resumeFrom_ && last >= first;
        if (!continues) {
            partial_.remove();
            return fail(FailureReason::BadContinuation);
        }
        offset_ = resumeFrom_;
    } else {
        offset_ = 0;
        if (writer_.length() > 0 &&
            (!writer_.restart() || !digest_.start(partial_.dataPath(), 0))) {
            return fail(writeFailure());
        }
    }
    partial_.saveValidator(response.header("ETag"), response.header("Last-Modified"));
    return true;
}

// A body longer than the record's size can never pass the verdict: refused before a byte of it
// is stored. A continuation is measured by the whole file its Content-Range announces.
bool OrvVersionUpdateOperation::announcesTooMuch(const HttpTransfer::Response& response) const {
    const std::uint64_t size = settings_.verdict.size();
    const std::int64_t length = response.contentLength();
    if (response.status() == 206) {
        const std::string range = response.header("Content-Range");
        const std::size_t slash = range.rfind('/');
        unsigned long long total = 0;
        if (slash != std::string::npos &&
            std::sscanf(range.c_str() + slash, "/%llu", &total) == 1 && total > size) {
            return true;
        }
        return length >= 0 && std::uint64_t(length) > size - std::min(size, resumeFrom_);
    }
    return length >= 0 && std::uint64_t(length) > size;
}

void OrvVersionUpdateOperation::didReceiveResponse(std::int64_t expectedContentLength) {
    recivedDataLength = 0;
    contentDataLength = expectedContentLength;
    const int percentage = progress();
    report(observer, "startTransfer", Delivery::NoWait, percentage);
    if (pacing_.admits(ProgressPacing::Report::Response, percentage, std::time(nullptr),
                       steadyMillis())) {
        report(observer, "refreshUpdate", Delivery::Wait, percentage);
    }
}

bool OrvVersionUpdateOperation::decideDestinationWithSuggestedFilename(
    const std::string& suggestedFilename) {
    destinationFilename = settings_.downloadFolder + "/" + PackageFileName::safe(suggestedFilename);
    return true;
}

bool OrvVersionUpdateOperation::onData(const char* data, std::size_t length) {
    if (isCancelled()) {
        failed_ = true;
        return false;
    }
    const std::uint64_t size = settings_.verdict.size();
    if (length > size - std::min(size, offset_ + std::uint64_t(recivedDataLength))) {
        // More than the record announced: never the package, perhaps never ending.
        failed_ = true;
        return fail(FailureReason::TooLarge);
    }
    if (!writer_.write(data, length)) {
        failed_ = true;
        return fail(writeFailure());
    }
    recivedDataLength += std::int64_t(length);
    const int percentage = progress();
    if (pacing_.admits(ProgressPacing::Report::Block, percentage, std::time(nullptr),
                       steadyMillis())) {
        progress_.publish(percentage);
    }
    return true;
}

std::chrono::milliseconds OrvVersionUpdateOperation::onTurn() {
    if (const std::optional<int> held = pacing_.heldBack(steadyMillis())) {
        progress_.publish(*held);
    }
    return pacing_.holdsBack() ? ProgressPacing::kShortestGap : std::chrono::milliseconds::max();
}

FailureReason OrvVersionUpdateOperation::writeFailure() const {
    return {FailureReason::DiskWrite, FailureReason::SystemError{writer_.error()}};
}

bool OrvVersionUpdateOperation::fail(FailureReason reason) {
    if (!failure_) {
        failure_ = reason;
    }
    return false;
}

void OrvVersionUpdateOperation::didFailWithError() {
    partial_.unlock();  // whoever reacts to the outcome may start the next download
    qCInfo(downloadLog, "download failed: %s", failure_.text().c_str());
    report(observer, "finishDownload", Delivery::Wait, false);
    finish = true;
}

void OrvVersionUpdateOperation::downloadDidFinish() {
    partial_.unlock();  // whoever reacts to the outcome may start the next download
    report(observer, "finishPackage", Delivery::Wait, QString::fromStdString(destinationFilename));
    report(observer, "finishDownload", Delivery::Wait, true);
    finish = true;
}

}  // namespace orv
