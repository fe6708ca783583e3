/*
 * Gives the test binary its QApplication, with QT_QPA_PLATFORM set beforehand when empty, because
 * the platform is chosen during construction.
 */
#include "tests/views/QtApp.h"

#include <QApplication>

#include <memory>

namespace orv::test {

namespace {
// QApplication keeps referring to argc and argv, so both must outlive it.
int argc = 1;
char name[] = "views_test";
char* argv[] = {name, nullptr};
std::unique_ptr<QApplication> app;
}  // namespace

void QtAppEnvironment::SetUp() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    app = std::make_unique<QApplication>(argc, argv);
}

void QtAppEnvironment::TearDown() {
    app.reset();
}

// Registered before main() runs the tests.
[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace orv::test
