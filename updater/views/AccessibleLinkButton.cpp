/*
 * Presents the link button to Qt's accessibility layer, answering for its name and its press
 * action and leaving other requests to QAccessibleWidget.
 */
#include "updater/views/AccessibleLinkButton.h"

#include "updater/views/CustomizedLinkButton.h"

namespace orv {

AccessibleLinkButton::AccessibleLinkButton(CustomizedLinkButton* button)
    : QAccessibleWidget(button, QAccessible::Link) {}

CustomizedLinkButton* AccessibleLinkButton::button() const {
    // The constructor accepts no other widget type, so the static cast holds.
    return static_cast<CustomizedLinkButton*>(widget());
}

QString AccessibleLinkButton::text(QAccessible::Text type) const {
    if (type == QAccessible::Name && button()->accessibleName().isEmpty()) {
        return button()->text();
    }
    return QAccessibleWidget::text(type);
}

QStringList AccessibleLinkButton::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    if (button()->isEnabled()) {
        // Offered under the same condition as doAction clicks, so a disabled button does not list
        // a press.
        names.prepend(pressAction());
    }
    return names;
}

void AccessibleLinkButton::doAction(const QString& actionName) {
    if (actionName == pressAction() && button()->isEnabled()) {
        button()->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

}  // namespace orv
