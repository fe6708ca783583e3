#include "updater/views/TextField.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

}  // namespace

TextField::TextField(QWidget* parent)
    : QLabel(parent), ownFont_(font()), ownColor_(palette().color(QPalette::WindowText)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    setContentsMargins(kInsetX, kInsetY, kInsetX, 0);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
}

bool TextField::event(QEvent* event) {
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::Polish) {
        // Polishing a label resets its margins; the inset is part of the field's frame.
        setContentsMargins(kInsetX, kInsetY, kInsetX, 0);
    }
    return handled;
}

void TextField::setAttributedStringValue(const StyledText& value) {
    // The value it shows already: nothing to restyle, no change to announce.
    if (value == value_) {
        return;
    }
    value_ = value;
    applyStyle();
    // Sets the accessible name and announces the change.
    setText(value_.text);
}

void TextField::setOwnTextColor(const QColor& color) {
    ownColor_ = color;
    applyStyle();
}

void TextField::applyStyle() {
    QFont f = effectiveFont();
    f.setUnderline(value_.underline);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, effectiveColor());
    p.setColor(QPalette::Text, effectiveColor());
    setPalette(p);
}

QFont TextField::effectiveFont() const {
    return value_.font ? *value_.font : ownFont_;
}

QColor TextField::effectiveColor() const {
    return value_.color ? *value_.color : ownColor_;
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

QRectF TextField::neededRect() const {
    const QRectF available(contentsRect());
    const QFontMetricsF metrics(effectiveFont(), this);
    // A word longer than the line is not broken: its width shows up in the bounding box.
    // Aligned as the label draws it: to the right in a right-to-left view.
    const int flags =
        static_cast<int>(QStyle::visualAlignment(
            layoutDirection(), Qt::Alignment(kTextFlags & Qt::AlignHorizontal_Mask))) |
        (kTextFlags & ~Qt::AlignHorizontal_Mask);
    const QRectF needed = metrics.boundingRect(available, flags, value_.text);
    // The label lays the text out itself; its height for this width must fit as well.
    const qreal laidOut = heightForWidth(width()) - kInsetY;
    return {needed.topLeft(), QSizeF(needed.width(), std::max(needed.height(), laidOut))};
}

QRect TextField::textBoundingRect() const {
    return value_.text.isEmpty() ? QRect() : neededRect().toAlignedRect();
}

bool TextField::textFitsFrame() const {
    if (value_.text.isEmpty()) {
        return true;
    }
    const QRectF available(contentsRect());
    const QRectF needed = neededRect();
    return needed.width() <= available.width() + 0.01 &&
           needed.height() <= available.height() + 0.01;
}

}  // namespace orv
