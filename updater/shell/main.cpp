#include "updater/services/ReadPipeOperation.h"
#include "updater/services/UpdatePipeSignal.h"
#include "updater/shell/DisplayStartGuard.h"
#include "updater/shell/LaunchArgument.h"
#include "updater/shell/QuitOnSignal.h"
#include "updater/shell/UpdateApplication.h"
#include "updater/shell/UpdateDefaults.h"
#include "updater/shell/UpdateWindow.h"

#include <QApplication>

#include <optional>

int main(int argc, char* argv[]) {
    const std::optional<std::string> version = orv::LaunchArgument::acceptedVersion(argc, argv);
    if (!version) {
        return 0;
    }
    // The version must be on disk before any window is loaded.
    orv::UpdateDefaults::storeVersion(QString::fromStdString(*version));
    // One updater per user: one that is already listening is raised instead.
    if (orv::UpdatePipeSignal::send(orv::ReadPipeOperation::kDefaultPath)) {
        return 0;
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
