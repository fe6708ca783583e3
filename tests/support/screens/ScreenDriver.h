#pragma once

#include "updater/shell/UpdateWindow.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class QMessageBox;

namespace orv {

// Drives the real update window through its controller's public reactions (check results,
// button presses, progress and download reports) to the screens a user sees. Nothing runs in
// the background: operations are not started and nothing quits.
class ScreenDriver {
  public:
    static constexpr const char* kLocalVersion = "2.1.1620.400";
    static constexpr const char* kOfferedVersion = "2.2.1700.400";

    // The windows start from `localVersion` and are offered `offeredVersion`.
    explicit ScreenDriver(std::string localVersion = kLocalVersion,
                          std::string offeredVersion = kOfferedVersion);
    ~ScreenDriver();

    // A new, shown window driven to `state`, StartCheck to DownloadSuccessAppNotRunning.
    // BeforeCheck is never drawn: the window enters StartCheck before it first paints.
    UpdateWindow& driveTo(std::int32_t state);
    // A new window in StartDownload with the quit confirmation open over it.
    QMessageBox* openQuitSheet();
    // A new window after Install found nothing to open the package with.
    UpdateWindow& openFailure();
    // Makes the window the active one, which shows where the keyboard focus is.
    static void activate(UpdateWindow& window);

    // Long enough (124 characters) to need several lines where the window shows it.
    static constexpr const char* kPackagePath =
        "/home/cornelia-vandermeulen/Downloads/orv-browser-updates/2026-12-18/"
        "OrvBrowser-2.2.1700.400-x86_64-linux-full-installer.pkg";

  private:
    UpdateWindow& freshWindow();
    // The check result that offers a 24 MiB package.
    void offer();

    std::string localVersion_;
    std::string offeredVersion_;
    std::int32_t now_ = 1700000000;
    bool browserRunning_ = false;
    std::unique_ptr<UpdateWindow> window_;
};

}  // namespace orv
