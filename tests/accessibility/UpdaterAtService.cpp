// The updater as the browser starts it, except that it checks with the update service at a given
// address instead of the built-in one and leaves the update pipe to other tests running beside
// it, for tests that read the running window from outside or end it at any moment:
//   orv_updater_at_service SERVICE_URL INSTALLED_VERSION [--download]
// With --download it presses Download as soon as the window offers a package, as a person would,
// and exits 0 once the window says that the package is downloaded and ready to install, 1 when it
// shows a failure or that there is nothing to update.
#include "updater/shell/NetworkOperations.h"
#include "updater/shell/QuitOnSignal.h"
#include "updater/shell/UpdateApplication.h"
#include "updater/shell/UpdateDefaults.h"
#include "updater/shell/UpdateWindow.h"
#include "updater/versioncheck/OrvVersionCheckOperation.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    const bool download = argc == 4 && std::strcmp(argv[3], "--download") == 0;
    if (argc != 3 && !download) {
        std::fprintf(stderr, "usage: %s SERVICE_URL INSTALLED_VERSION [--download]\n", argv[0]);
        return 2;
    }
    orv::UpdateDefaults::storeVersion(QString::fromLocal8Bit(argv[2]));
    orv::VersionCheckClient::Settings settings = orv::VersionCheckClient::defaultSettings();
    settings.serviceUrl = argv[1];
    settings.signingKeys
        .clear();  // the stand-in's offers are not signed, whatever the build's keys

    QApplication application(argc, argv);
    orv::UpdateApplication::prepare(QLocale());
    orv::QuitOnSignal quitOnSignal;
    auto environment =
        orv::OrvAboutWindowController::Environment::system(&orv::linkedNetworkOperations);
    environment.makeCheckOperation = [settings](orv::ReportTarget<orv::CheckObserver> observer,
                                                const std::string& version) {
        return std::make_unique<orv::OrvVersionCheckOperation>(observer, version, settings);
    };
    environment.makePipeListener = nullptr;
    orv::UpdateWindow updateWindow(std::move(environment));
    application.setQuitOnLastWindowClosed(true);
    updateWindow.show();

    int status = 0;
    QTimer poll;
    if (download) {
        status = 1;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            switch (updateWindow.controller().updateState()) {
                case orv::CheckUpdate:
                    updateWindow.installButton()->click();
                    break;
                case orv::DownloadSuccessAppRunning:
                case orv::DownloadSuccessAppNotRunning:
                    status = 0;
                    QCoreApplication::quit();
                    break;
                case orv::CheckFailed:
                case orv::CheckNoNeedUpdate:
                case orv::DownloadFailed:
                    QCoreApplication::quit();
                    break;
                default:
                    break;
            }
        });
        poll.start(1);
    }
    application.exec();
    return status;
}
