/*
 * Keeps the window through a QPointer, which becomes null once the window is destroyed.
 */
#include "updater/shell/UpdateAppDelegate.h"

namespace orv {

UpdateAppDelegate::UpdateAppDelegate(QWidget* window, QObject* parent)
    : QObject(parent), window_(window) {}

}  // namespace orv
