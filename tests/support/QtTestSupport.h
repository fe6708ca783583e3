#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>

namespace orv::test {

// The one application object of a test binary (created on first use). Tests with widgets ask
// for a QApplication, the others for a QCoreApplication; one binary uses one kind.
template <typename Application = QCoreApplication>
Application& application() {
    static int argc = 1;
    static char name[] = "orv_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a QApplication torn down among static destructors can crash.
    static Application* app = new Application(argc, argv);
    return *app;
}

// Processes events until `done` holds or `limit` (an upper bound against hangs) has passed.
inline bool processEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    if (QCoreApplication::instance() == nullptr) {
        application();
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace orv::test
