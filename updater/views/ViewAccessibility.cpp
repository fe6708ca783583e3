/*
 * Gives Qt's accessibility layer its interfaces for the view's widgets. After install(), Qt calls
 * createInterface() when it needs an interface for an object. The choice goes by the object's real
 * type, not by the class name passed along, and a null result leaves the object to Qt's other
 * factories.
 */
#include "updater/views/ViewAccessibility.h"

#include "updater/views/AccessibleLinkButton.h"
#include "updater/views/AccessibleProgressIndicator.h"
#include "updater/views/AccessibleTextField.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/ImageView.h"
#include "updater/views/ProgressIndicator.h"
#include "updater/views/StateView.h"
#include "updater/views/StatusAnnouncer.h"
#include "updater/views/TextField.h"

namespace orv {

namespace {

QAccessibleInterface* createInterface(const QString& /*className*/, QObject* object) {
    if (auto* indicator = qobject_cast<ProgressIndicator*>(object)) {
        return new AccessibleProgressIndicator(indicator);
    }
    if (auto* link = qobject_cast<CustomizedLinkButton*>(object)) {
        return new AccessibleLinkButton(link);
    }
    // The images are decoration: the texts say all they show.
    if (auto* image = qobject_cast<ImageView*>(object)) {
        return new QAccessibleWidget(image, QAccessible::Graphic);
    }
    if (auto* field = qobject_cast<TextField*>(object)) {
        return new AccessibleTextField(field);
    }
    // QAccessibleWidget takes its name from accessibleName(), which announce() sets to the
    // message, so the role is all that has to be given here.
    if (auto* announcer = qobject_cast<StatusAnnouncer*>(object)) {
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    }
    if (auto* view = qobject_cast<StateView*>(object)) {
        return new QAccessibleWidget(view, QAccessible::Pane);
    }
    return nullptr;
}

}  // namespace

void ViewAccessibility::install() {
    // The initialiser runs on the first call only.
    static const bool installed = [] {
        QAccessible::installFactory(&createInterface);
        return true;
    }();
    (void)installed;
}

}  // namespace orv
