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
#include <QThread>

#include <future>
#include <optional>

int main(int argc, char* argv[]) {
    const std::optional<std::string> version = orv::LaunchArgument::acceptedVersion(argc, argv);
    if (!version) {
        return 0;
    }
    // The version must be on disk before any window is loaded. Its write may wait for the disk:
    // it runs beside the application's creation and is waited for on every way on or out. Qt
    // takes the first thread that asks for its own as the main one: this thread asks first.
    QThread::currentThread();
    std::future<void> stored = std::async(
        std::launch::async | std::launch::deferred,
        [value = QString::fromStdString(*version)] { orv::UpdateDefaults::storeVersion(value); });
    // One updater per user: a second launch raises the first one (through its pipe) and ends.
    orv::UpdaterInstance instance;
    switch (instance.claim()) {
        case orv::UpdaterInstance::Role::First:
            break;
        case orv::UpdaterInstance::Role::Second:
            stored.wait();
            orv::UpdatePipeSignal::send(orv::ReadPipeOperation::kDefaultPath);
            return 0;
        case orv::UpdaterInstance::Role::Unknown:
            stored.wait();
            // Without the lock, a listener on this user's own pipe is the best sign there is.
            if (orv::UpdatePipeSignal::send(orv::ReadPipeOperation::kDefaultPath)) {
                return 0;
            }
            break;
    }

    std::optional<orv::DisplayStartGuard> guard(std::in_place, [&stored] { stored.wait(); });
    QApplication application(argc, argv);
    guard.reset();
    orv::UpdateApplication::prepare(QLocale());
    stored.wait();

    orv::QuitOnSignal quitOnSignal;
    orv::UpdateWindow updateWindow;
    application.setQuitOnLastWindowClosed(
        updateWindow.controller().applicationShouldTerminateAfterLastWindowClosed());
    updateWindow.show();
    application.exec();
    return 0;
}
