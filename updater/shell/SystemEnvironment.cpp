// The controller's environment on a real desktop.
#include "updater/services/download/OrvVersionUpdateOperation.h"
#include "updater/services/pipe/ReadPipeOperation.h"
#include "updater/services/process/PelProcessInfo.h"
#include "updater/shell/OrvAboutWindowController.h"
#include "updater/shell/PackageOpener.h"
#include "updater/shell/UpdateDefaults.h"
#include "updater/versioncheck/OrvVersionCheckOperation.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <ctime>

namespace orv {

namespace {

// Empty when the desktop names none.
std::string standardFolder(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location).toStdString();
}

}  // namespace

OrvAboutWindowController::Environment OrvAboutWindowController::Environment::system() {
    Environment environment;
    environment.makeCheckOperation = [](ReportTarget<CheckObserver> observer,
                                        const std::string& version) {
        return std::make_unique<OrvVersionCheckOperation>(observer, version);
    };
    environment.makeDownloadOperation = [](ReportTarget<DownloadObserver> observer,
                                           const VersionInfo& record) {
        OrvVersionUpdateOperation::Settings settings;
        // With signing keys the check has verified the offer that announced this size, digest
        // and name.
        settings.verdict = PackageVerdict(record.size(), record.hash());
        settings.fileName = record.fileName();
        settings.downloadFolder = standardFolder(QStandardPaths::DownloadLocation);
        const std::string cache = standardFolder(QStandardPaths::GenericCacheLocation);
        if (!cache.empty()) {
            settings.cacheFolder = cache + "/" + UpdateDefaults::kBrowserName;
        }
        return std::make_unique<OrvVersionUpdateOperation>(observer, record.versionURL(),
                                                           std::move(settings));
    };
    environment.makePipeListener = [](ReportTarget<PipeObserver> observer) {
        return std::make_unique<ReadPipeOperation>(observer);
    };
    environment.isBrowserRunning = [] { return isProcessRunning(UpdateDefaults::kBrowserName); };
    environment.currentTime = [] { return static_cast<std::int32_t>(std::time(nullptr)); };
    environment.storedVersion = [] { return UpdateDefaults::storedVersion(); };
    environment.openWithFileManager = &PackageOpener::openWithFileManager;
    environment.openWithDefaultApplication = [](const QString& path, QObject* context,
                                                std::function<void(bool)> done) {
        PackageOpener::openWithDefaultApplication(path, context, std::move(done));
    };
    // Both end the event loop; main then returns 0 after the queue has stopped its operations,
    // so that no partial package is left behind.
    environment.exitAtOnce = [] { QCoreApplication::exit(0); };
    environment.terminate = [] { QCoreApplication::quit(); };
    environment.notificationBus = [] { return QDBusConnection::sessionBus(); };
    return environment;
}

}  // namespace orv
