// The updater as the browser starts it, except that it checks with the update service at a given
// address and presses Download as soon as the window offers a package, as a person would; for
// tests that end it from outside at any moment and start it again:
//   orv_updater_that_downloads SERVICE_URL INSTALLED_VERSION
// Its folders are the user's (HOME, XDG_CACHE_HOME ...), as for the updater. It leaves the update
// pipe alone. Exits 0 once the window says that the package is downloaded and ready to install,
// 1 when it shows a failure or that there is nothing to update.
#include "updater/shell/UpdateApplication.h"
#include "updater/shell/UpdateDefaults.h"
#include "updater/shell/UpdateWindow.h"
#include "updater/versioncheck/OrvVersionCheckOperation.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SERVICE_URL INSTALLED_VERSION\n", argv[0]);
        return 2;
    }
    orv::UpdateDefaults::storeVersion(QString::fromLocal8Bit(argv[2]));
    orv::VersionCheckClient::Settings settings = orv::VersionCheckClient::defaultSettings();
    settings.serviceUrl = argv[1];
    settings.signingKeys
        .clear();  // the stand-in's offers are not signed, whatever the build's keys

    QApplication application(argc, argv);
    orv::UpdateApplication::prepare(QLocale());
    auto environment = orv::OrvAboutWindowController::Environment::system();
    environment.makeCheckOperation = [settings](QObject* observer, const std::string& version) {
        return std::make_unique<orv::OrvVersionCheckOperation>(observer, version, settings);
    };
    environment.makePipeListener = nullptr;
    orv::UpdateWindow updateWindow(std::move(environment));
    updateWindow.show();

    int status = 1;
    QTimer poll;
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
    application.exec();
    return status;
}
