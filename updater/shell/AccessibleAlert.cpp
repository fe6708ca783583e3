#include "updater/shell/AccessibleAlert.h"

#include <QMessageBox>

namespace orv {

AccessibleAlert::AccessibleAlert(QMessageBox* alert)
    : QAccessibleWidget(alert, QAccessible::AlertMessage) {}

QString AccessibleAlert::text(QAccessible::Text type) const {
    const auto* alert = static_cast<const QMessageBox*>(widget());
    switch (type) {
        case QAccessible::Name:
            return alert->accessibleName().isEmpty() ? alert->text() : alert->accessibleName();
        case QAccessible::Description:
            // The informative text is read from its own label; as the description it was
            // spoken twice.
            return QString();
        default:
            return QAccessibleWidget::text(type);
    }
}

}  // namespace orv
