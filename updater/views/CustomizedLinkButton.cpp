#include "updater/views/CustomizedLinkButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orv {

CustomizedLinkButton::CustomizedLinkButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void CustomizedLinkButton::setAttributedTitle(const StyledText& title) {
    title_ = title;
    setText(title.text);
    updateGeometry();
    update();
}

QFont CustomizedLinkButton::titleFont() const {
    QFont f = title_.font ? *title_.font : font();
    f.setUnderline(title_.underline);
    return f;
}

QSize CustomizedLinkButton::sizeHint() const {
    const QFontMetricsF metrics(titleFont(), this);
    const QRectF box = metrics.boundingRect(
        QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title_.text);
    const qreal width = std::max(box.width(), metrics.horizontalAdvance(title_.text));
    const qreal height = std::max(box.height(), metrics.height());
    return {static_cast<int>(std::ceil(width)) + 2 * kInsetX,
            static_cast<int>(std::ceil(height)) + kInsetTop + kInsetBottom};
}

void CustomizedLinkButton::sizeToFit() {
    resize(sizeHint());
}

void CustomizedLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(titleFont());
    painter.setPen(title_.color ? *title_.color : palette().color(QPalette::ButtonText));
    painter.drawText(rect().adjusted(kInsetX, kInsetTop, -kInsetX, 0),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title_.text);
}

}  // namespace orv
