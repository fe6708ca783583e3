/*
 * Presents the progress indicator to Qt's accessibility layer both as percent text and through the
 * value interface. Each answer is read from the widget when asked for, so nothing has to be kept
 * in step here.
 */
#include "updater/views/AccessibleProgressIndicator.h"

#include "updater/views/ProgressIndicator.h"

#include <algorithm>
#include <cmath>

namespace orv {

AccessibleProgressIndicator::AccessibleProgressIndicator(ProgressIndicator* indicator)
    : QAccessibleWidget(indicator, QAccessible::ProgressBar) {}

ProgressIndicator* AccessibleProgressIndicator::indicator() const {
    return static_cast<ProgressIndicator*>(widget());
}

void* AccessibleProgressIndicator::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ValueInterface) {
        // QAccessibleWidget does not know of the value interface added here. The cast is needed
        // because this second base lies at another address, and the void pointer returned carries
        // no type to correct it.
        return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleProgressIndicator::text(QAccessible::Text type) const {
    if (type == QAccessible::Value) {
        // Rounds to whole percent: a fill fraction of 0.426 reads as "43%".
        return QStringLiteral("%1%").arg(std::lround(indicator()->fillFraction() * 100.0));
    }
    return QAccessibleWidget::text(type);
}

QVariant AccessibleProgressIndicator::currentValue() const {
    return indicator()->shownValue();
}

void AccessibleProgressIndicator::setCurrentValue(const QVariant&) {}

QVariant AccessibleProgressIndicator::maximumValue() const {
    return indicator()->maxValue();
}

QVariant AccessibleProgressIndicator::minimumValue() const {
    return indicator()->minValue();
}

QVariant AccessibleProgressIndicator::minimumStepSize() const {
    return 0.0;
}

}  // namespace orv
