/*
 * Lets the base style draw the control and then, for a push button with the focus, lays a
 * contrasting ring over it. install() puts this style around the application's current one.
 */
#include "updater/views/FocusVisibleStyle.h"

#include "updater/views/ColorContrast.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace orv {

namespace {
constexpr qreal kRingWidth = 2.0;
constexpr qreal kRingRadius = 3.0;
constexpr double kRingContrast = 4.5;
}  // namespace

void FocusVisibleStyle::drawControl(ControlElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !option->state.testFlag(State_HasFocus)) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The highlight colour, deepened where needed to stand out 3:1 from the button's face (with
    // a margin for the default button's tint).
    const QColor ring =
        ColorContrast::reaching(option->palette.color(QPalette::Highlight),
                                option->palette.color(QPalette::Button), kRingContrast);
    painter->setPen(QPen(ring, kRingWidth));
    painter->setBrush(Qt::NoBrush);
    // Half the pen plus one: 2.0 / 2 + 1 = 2, so the stroke runs from 1 to 3 inside the edge and
    // is not cut off.
    const qreal inset = kRingWidth / 2.0 + 1.0;
    painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset),
                             kRingRadius, kRingRadius);
    painter->restore();
}

void FocusVisibleStyle::install() {
    if (qobject_cast<FocusVisibleStyle*>(QApplication::style()) == nullptr) {
        // Given a name, the proxy builds a base style of its own; setStyle() takes ownership of
        // the proxy.
        QApplication::setStyle(new FocusVisibleStyle(QApplication::style()->name()));
    }
}

}  // namespace orv
