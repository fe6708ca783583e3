/*
 * Names the field by its current text unless an accessible name is set, and derives visibility
 * from the same text at each call.
 */
#include "updater/views/AccessibleTextField.h"

#include "updater/views/TextField.h"

namespace orv {

AccessibleTextField::AccessibleTextField(TextField* field)
    : QAccessibleWidget(field, QAccessible::StaticText) {}

QString AccessibleTextField::text(QAccessible::Text type) const {
    const auto* field = static_cast<const TextField*>(widget());
    if (type == QAccessible::Name && field->accessibleName().isEmpty()) {
        return field->text();
    }
    return QAccessibleWidget::text(type);
}

QAccessible::State AccessibleTextField::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (static_cast<const TextField*>(widget())->text().isEmpty()) {
        // Only ever adds the flag, so a field the base state calls invisible stays so even with
        // text.
        state.invisible = true;
    }
    return state;
}

}  // namespace orv
