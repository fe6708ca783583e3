#include "updater/shell/UpdateAppDelegate.h"

namespace orv {

UpdateAppDelegate::UpdateAppDelegate(QWidget* window, QObject* parent)
    : QObject(parent), window_(window) {}

bool UpdateAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!hasVisibleWindows && window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    return true;
}

}  // namespace orv
