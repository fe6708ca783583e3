#pragma once

#include "updater/shell/CustomizedContentView.h"
#include "updater/shell/OrvAboutWindowController.h"
#include "updater/shell/UpdateAppDelegate.h"

#include <QPushButton>

#include <memory>

namespace Ui {
class OrvUpdaterWindow;
}

namespace orv {

// The update window as its resources describe it, with its delegate and controller.
class UpdateWindow {
  public:
    explicit UpdateWindow(OrvAboutWindowController::Environment environment =
                              OrvAboutWindowController::Environment::system());
    ~UpdateWindow();

    // Starts the workflow and shows the placed window.
    void show();

    CustomizedContentView& window() { return *window_; }
    OrvAboutWindowController& controller() { return *controller_; }
    UpdateAppDelegate& delegate() { return *delegate_; }
    QPushButton* cancelButton() const;
    QPushButton* installButton() const;

  private:
    std::unique_ptr<CustomizedContentView> window_;
    std::unique_ptr<Ui::OrvUpdaterWindow> resources_;
    std::unique_ptr<UpdateAppDelegate> delegate_;
    std::unique_ptr<OrvAboutWindowController> controller_;
};

}  // namespace orv
