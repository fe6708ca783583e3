#include "updater/services/pipe/ReadPipeOperation.h"
#include "updater/services/pipe/UpdatePipeSignal.h"
#include "updater/shell/DisplayStartGuard.h"
#include "updater/shell/LaunchArgument.h"
#include "updater/shell/QuitOnSignal.h"
#include "updater/shell/UpdateApplication.h"
#include "updater/shell/UpdateDefaults.h"
#include "updater/shell/UpdateWindow.h"
#include "updater/shell/UpdaterInstance.h"

#include <QApplication>

#include <optional>

int main(int argc, char* argv[]) {
    const std::optional<std::string> version = orv::LaunchArgument::acceptedVersion(argc, argv);
    if (!version) {
        return 0;
    }
    // The version must be on disk before any window is loaded.
    orv::UpdateDefaults::storeVersion(QString::fromStdString(*version));
    // One updater per user: a second launch raises the first one (through its pipe) and ends.
    orv::UpdaterInstance instance;
    switch (instance.claim()) {
        case orv::UpdaterInstance::Role::First:
            break;
        case orv::UpdaterInstance::Role::Second:
            orv::UpdatePipeSignal::send(orv::ReadPipeOperation::kDefaultPath);
            return 0;
        case orv::UpdaterInstance::Role::Unknown:
            // Without the lock, a listener on this user's own pipe is the best sign there is.
            if (orv::UpdatePipeSignal::send(orv::ReadPipeOperation::kDefaultPath)) {
                return 0;
            }
            break;
    }

    std::optional<orv::DisplayStartGuard> guard(std::in_place);
    QApplication application(argc, argv);
    guard.reset();
    orv::UpdateApplication::prepare(QLocale());

    orv::QuitOnSignal quitOnSignal;
    orv::UpdateWindow updateWindow;
    application.setQuitOnLastWindowClosed(
        updateWindow.controller().applicationShouldTerminateAfterLastWindowClosed());
    updateWindow.show();
    application.exec();
    return 0;
}
