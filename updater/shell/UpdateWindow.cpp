#include "updater/shell/UpdateWindow.h"

#include "updater/shell/WindowAccessibility.h"
#include "updater/views/FocusVisibleStyle.h"

#include "ui_OrvUpdaterWindow.h"

namespace orv {

UpdateWindow::UpdateWindow(OrvAboutWindowController::Environment environment)
    : window_(std::make_unique<CustomizedContentView>()),
      resources_(std::make_unique<Ui::OrvUpdaterWindow>()) {
    WindowAccessibility::install();
    FocusVisibleStyle::install();
    resources_->setupUi(window_.get());
    window_->setEscapeButton(resources_->cancelButton_);
    // A window of fixed size offers no maximize button.
    window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint);
    delegate_ = std::make_unique<UpdateAppDelegate>(window_.get());
    controller_ = std::make_unique<OrvAboutWindowController>(
        window_.get(), resources_->cancelButton_, resources_->installButton_,
        std::move(environment));
}

UpdateWindow::~UpdateWindow() {
    // The controller stops its operations before the window goes.
    controller_.reset();
}

void UpdateWindow::show() {
    // The controller places the window; it is shown only then, where it belongs.
    controller_->awakeFromNib();
    window_->show();
}

QPushButton* UpdateWindow::cancelButton() const {
    return resources_->cancelButton_;
}
QPushButton* UpdateWindow::installButton() const {
    return resources_->installButton_;
}

}  // namespace orv
