/*
 * Builds the update check and the package download and hands out both as one table of function
 * pointers. The check's arguments pass straight to its operation, while a download first turns the
 * version record into settings, so that the operation holds the expected size and digest beside
 * the URL.
 */
#include "updater/shell/NetworkOperations.h"

#include "updater/services/download/OrvVersionUpdateOperation.h"
#include "updater/shell/UpdateDefaults.h"
#include "updater/versioncheck/OrvVersionCheckOperation.h"

#include <QStandardPaths>

namespace orv {

namespace {

// Empty when the desktop names none.
std::string standardFolder(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location).toStdString();
}

std::unique_ptr<Operation> makeCheck(ReportTarget<CheckObserver> observer,
                                     const std::string& version) {
    return std::make_unique<OrvVersionCheckOperation>(observer, version);
}

std::unique_ptr<Operation> makeDownload(ReportTarget<DownloadObserver> observer,
                                        const VersionInfo& record) {
    OrvVersionUpdateOperation::Settings settings;
    // With signing keys the check has verified the offer that announced this size, digest and
    // name.
    settings.verdict = PackageVerdict(record.size(), record.hash());
    settings.fileName = record.fileName();
    settings.downloadFolder = standardFolder(QStandardPaths::DownloadLocation);
    const std::string cache = standardFolder(QStandardPaths::GenericCacheLocation);
    // Without a cache location cacheFolder keeps its default; appending to an empty base would
    // name a folder directly under the file system's root.
    if (!cache.empty()) {
        settings.cacheFolder = cache + "/" + UpdateDefaults::kBrowserName;
    }
    return std::make_unique<OrvVersionUpdateOperation>(observer, record.versionURL(),
                                                       std::move(settings));
}

}  // namespace

const NetworkOperations* linkedNetworkOperations() {
    // Static storage keeps the returned pointer valid for as long as this code stays loaded.
    static constexpr NetworkOperations operations{&makeCheck, &makeDownload};
    return &operations;
}

}  // namespace orv
