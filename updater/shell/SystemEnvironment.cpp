// The controller's environment on a real desktop.
#include "updater/services/pipe/ReadPipeOperation.h"
#include "updater/services/process/PelProcessInfo.h"
#include "updater/shell/DeferredOperation.h"
#include "updater/shell/NetworkModule.h"
#include "updater/shell/OrvAboutWindowController.h"
#include "updater/shell/PackageOpener.h"
#include "updater/shell/UpdateDefaults.h"
#include "updater/versioncheck/VersionCheckOutcome.h"

#include <QCoreApplication>

#include <ctime>

namespace orv {

// Fills the environment with callables and runs none of them here; the controller gets its
// operations, clock, process check and desktop access through these. Both network factories keep
// their own copy of `network`.
OrvAboutWindowController::Environment OrvAboutWindowController::Environment::system(
    NetworkSource network) {
    Environment environment;
    environment.makeCheckOperation = [network](ReportTarget<CheckObserver> observer,
                                               const std::string& version) {
        // The inner lambda copies `observer` and `version`, because `version` is only a reference
        // to the caller's string and may be gone when the operation is finally made. The last
        // argument prepares a failed outcome for finishCheck.
        return std::make_unique<DeferredOperation>(
            network,
            [observer, version](const NetworkOperations& operations) {
                return operations.makeCheck(observer, version);
            },
            DeferredOperation::failure(observer, &CheckObserver::finishCheck,
                                       VersionCheckOutcome::failure()));
    };
    environment.makeDownloadOperation = [network](ReportTarget<DownloadObserver> observer,
                                                  const VersionInfo& record) {
        // Built like the check, with `record` copied for the same reason; here the failure report
        // is finishDownload with false.
        return std::make_unique<DeferredOperation>(
            network,
            [observer, record](const NetworkOperations& operations) {
                return operations.makeDownload(observer, record);
            },
            DeferredOperation::failure(observer, &DownloadObserver::finishDownload, false));
    };
    // Listening on the pipe needs no network, so the operation is made directly.
    environment.makePipeListener = [](ReportTarget<PipeObserver> observer) {
        return std::make_unique<ReadPipeOperation>(observer);
    };
    // Evaluated afresh at each call, so a browser started or ended since the last call is noticed.
    environment.isBrowserRunning = [] { return isProcessRunning(UpdateDefaults::kBrowserName); };
    environment.currentTime = [] { return static_cast<std::int32_t>(std::time(nullptr)); };
    environment.storedVersion = [] { return UpdateDefaults::storedVersion(); };
    environment.openWithFileManager = &PackageOpener::openWithFileManager;
    // A lambda rather than the method's address: a function pointer loses default arguments, and
    // this call relies on those for `opener` and `patience`.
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
