#include "updater/views/TextField.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orv {

TextField::TextField(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void TextField::setAttributedStringValue(const StyledText& value) {
    value_ = value;
    update();
}

QFont TextField::effectiveFont() const {
    return value_.font ? *value_.font : font();
}

QColor TextField::effectiveColor() const {
    return value_.color ? *value_.color : palette().color(QPalette::WindowText);
}

QSize TextField::fittingSize() const {
    QFont f = effectiveFont();
    f.setUnderline(value_.underline);
    const QFontMetricsF metrics(f, this);
    // The bounding box covers glyphs taken from fallback faces (e.g. Chinese) as well.
    const QRectF box = metrics.boundingRect(
        QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, value_.text);
    const qreal width = std::max(box.width(), metrics.horizontalAdvance(value_.text));
    const qreal height = std::max(box.height(), metrics.height());
    return {static_cast<int>(std::ceil(width)) + 2 * kInsetX,
            static_cast<int>(std::ceil(height)) + 2 * kInsetY};
}

void TextField::sizeToFit() {
    resize(fittingSize());
}

QRect TextField::textRect() const {
    return rect().adjusted(kInsetX, kInsetY, -kInsetX, 0);
}

int TextField::textFlags() const {
    return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
}

bool TextField::textFitsFrame() const {
    QFont f = effectiveFont();
    const QFontMetricsF metrics(f, this);
    const QRectF available(textRect());
    // A word longer than the line is not broken: its width shows up in the bounding box.
    const QRectF needed = metrics.boundingRect(available, textFlags(), value_.text);
    return needed.width() <= available.width() + 0.01 &&
           needed.height() <= available.height() + 0.01;
}

void TextField::paintEvent(QPaintEvent*) {
    if (value_.text.isEmpty()) {
        return;
    }
    QPainter painter(this);
    QFont f = effectiveFont();
    f.setUnderline(value_.underline);
    painter.setFont(f);
    painter.setPen(effectiveColor());
    painter.drawText(textRect(), textFlags(), value_.text);
}

}  // namespace orv
