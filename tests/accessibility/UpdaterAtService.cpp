// The updater as the browser starts it, except that it checks with the update service at a
// given address instead of the built-in one and leaves the update pipe to other tests running
// beside it, for tests that read the running window from outside:
//   orv_updater_at_service SERVICE_URL INSTALLED_VERSION
#include "updater/shell/QuitOnSignal.h"
#include "updater/shell/UpdateApplication.h"
#include "updater/shell/UpdateDefaults.h"
#include "updater/shell/UpdateWindow.h"
#include "updater/versioncheck/OrvVersionCheckOperation.h"

#include <QApplication>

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
    orv::QuitOnSignal quitOnSignal;
    auto environment = orv::OrvAboutWindowController::Environment::system();
    environment.makeCheckOperation = [settings](QObject* observer, const std::string& version) {
        return std::make_unique<orv::OrvVersionCheckOperation>(observer, version, settings);
    };
    environment.makePipeListener = nullptr;
    orv::UpdateWindow updateWindow(std::move(environment));
    application.setQuitOnLastWindowClosed(true);
    updateWindow.show();
    application.exec();
    return 0;
}
