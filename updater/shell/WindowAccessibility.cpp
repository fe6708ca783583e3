/*
 * Registers a factory that Qt asks for an accessible interface when an object needs one.
 */
#include "updater/shell/WindowAccessibility.h"

#include "updater/shell/AccessibleAlert.h"
#include "updater/shell/CustomizedContentView.h"

#include <QMessageBox>

namespace orv {

namespace {

QAccessibleInterface* createInterface(const QString& /*className*/, QObject* object) {
    // The same class embedded as a child widget is left to Qt.
    if (auto* window = qobject_cast<CustomizedContentView*>(object); window && window->isWindow()) {
        // A top-level window: its name is the window title.
        return new QAccessibleWidget(window, QAccessible::Window);
    }
    if (auto* alert = qobject_cast<QMessageBox*>(object)) {
        return new AccessibleAlert(alert);
    }
    // Null lets Qt go on to its other factories.
    return nullptr;
}

}  // namespace

void WindowAccessibility::install() {
    // A static local's initializer runs once, even with several threads calling.
    static const bool installed = [] {
        QAccessible::installFactory(&createInterface);
        return true;
    }();
    (void)installed;
}

}  // namespace orv
