#include "tests/support/screens/ScreenDriver.h"

#include "updater/workflow/UpdateState.h"

#include <QApplication>
#include <QMessageBox>

namespace orv {

namespace {

constexpr std::uint64_t kPackageSize = 24u << 20;  // as the demo offers

}  // namespace

ScreenDriver::ScreenDriver(std::string localVersion, std::string offeredVersion)
    : localVersion_(std::move(localVersion)), offeredVersion_(std::move(offeredVersion)) {}

ScreenDriver::~ScreenDriver() = default;

UpdateWindow& ScreenDriver::freshWindow() {
    window_.reset();
    OrvAboutWindowController::Environment environment;
    environment.isBrowserRunning = [this] { return browserRunning_; };
    environment.currentTime = [this] { return now_; };
    environment.storedVersion = [this] { return QString::fromStdString(localVersion_); };
    window_ = std::make_unique<UpdateWindow>(std::move(environment));
    window_->show();
    return *window_;
}

void ScreenDriver::offer() {
    VersionInfo info;
    info.setHasNewVersion(true);
    info.setVersion(offeredVersion_);
    info.setDescription("https://orvbrowser.example/releases/2.2.1700.400");
    info.setVersionURL("https://orvbrowser.example/packages/OrvBrowser-2.2.1700.400.pkg");
    info.setSize(kPackageSize);
    info.setHash(std::string(64, '0'));
    window_->controller().finishCheck(info);
}

UpdateWindow& ScreenDriver::driveTo(std::int32_t state) {
    UpdateWindow& window = freshWindow();
    OrvAboutWindowController& controller = window.controller();
    switch (state) {
        case CheckFailed: {
            VersionInfo failed;
            failed.setIsConnectionError(true);
            controller.finishCheck(failed);
            break;
        }
        case CheckNoNeedUpdate:
            controller.finishCheck(VersionInfo());
            break;
        case CheckUpdate:
            offer();
            break;
        case StartDownload:
        case DownloadFailed:
            offer();
            controller.installButtonPressed();
            // 42 % after 15 s.
            now_ += 15;
            controller.refreshUpdate(42);
            if (state == DownloadFailed) {
                controller.finishDownload(false);
            }
            break;
        case DownloadSuccessAppRunning:
        case DownloadSuccessAppNotRunning:
            browserRunning_ = state == DownloadSuccessAppRunning;
            offer();
            controller.installButtonPressed();
            controller.refreshUpdate(100);
            // The download verifies the package before it reports where it is.
            controller.finishPackage(QString::fromLatin1(kPackagePath));
            controller.finishDownload(true);
            break;
        default:
            break;
    }
    return window;
}

UpdateWindow& ScreenDriver::openFailure() {
    // The environment offers neither a file manager nor a default application.
    UpdateWindow& window = driveTo(DownloadSuccessAppNotRunning);
    window.controller().installButtonPressed();
    return window;
}

void ScreenDriver::activate(UpdateWindow& window) {
    window.window().activateWindow();
    QApplication::setActiveWindow(&window.window());
}

QMessageBox* ScreenDriver::openQuitSheet() {
    UpdateWindow& window = driveTo(StartDownload);
    window.controller().cancelButtonPressed();
    return window.window().findChild<QMessageBox*>();
}

}  // namespace orv
