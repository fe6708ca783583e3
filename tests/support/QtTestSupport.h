#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <thread>

namespace orv::test {

// The one application object of a test binary (created on first use). Tests with widgets ask
// for a QApplication, the others for a QCoreApplication; one binary uses one kind. Widgets are
// drawn offscreen unless the run names a platform.
template <typename Application = QCoreApplication>
Application& application() {
    static int argc = 1;
    static char name[] = "orv_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a QApplication torn down among static destructors can crash.
    static Application* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        return new Application(argc, argv);
    }();
    return *app;
}

// Makes the application before the first test, for binaries whose tests do not ask for it
// themselves: ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QApplication>).
template <typename Application>
class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { application<Application>(); }
};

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
        // processEvents returns at once when nothing is pending; do not spin a core meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace orv::test
