#include "updater/views/CustomizedLinkButton.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orv {

CustomizedLinkButton::CustomizedLinkButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    // Reachable with Tab and followed with Space or Enter, like any link of the desktop.
    setFocusPolicy(Qt::TabFocus);
}

void CustomizedLinkButton::setAttributedTitle(const StyledText& title) {
    title_ = title;
    setText(title.text);
    updateGeometry();
    update();
}

QFont CustomizedLinkButton::titleFont() const {
    QFont f = title_.font ? *title_.font : font();
    // The underline is drawn by paintEvent, below the lowest glyph.
    f.setUnderline(false);
    return f;
}

CustomizedLinkButton::TitleLayout CustomizedLinkButton::titleLayout() const {
    const QFont f = titleFont();
    const QFontMetricsF metrics(f, this);
    QTextLayout layout(title_.text, f, const_cast<CustomizedLinkButton*>(this));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(title_.text.size());
    layout.endLayout();
    TitleLayout result;
    result.width = std::max(line.naturalTextWidth(), metrics.horizontalAdvance(title_.text));
    result.baseline = line.isValid() ? line.ascent() : metrics.ascent();
    result.height = line.isValid() ? line.height() : metrics.height();
    if (title_.underline) {
        // Glyphs from a fallback face (Chinese ones in particular) may reach below the face's
        // own underline position: the line then goes one pixel below their ink.
        const qreal ink = metrics.tightBoundingRect(title_.text).bottom();
        result.underlineThickness = std::max(qreal(1), std::round(metrics.lineWidth()));
        result.underlineTop =
            result.baseline + std::round(std::max(metrics.underlinePos(), ink + 1.0));
        result.height = std::max(result.height, result.underlineTop + result.underlineThickness);
    }
    return result;
}

QSize CustomizedLinkButton::sizeHint() const {
    const TitleLayout layout = titleLayout();
    return {static_cast<int>(std::ceil(layout.width)) + 2 * kInsetX,
            static_cast<int>(std::ceil(layout.height)) + kInsetTop + kInsetBottom};
}

void CustomizedLinkButton::sizeToFit() {
    resize(sizeHint());
}

void CustomizedLinkButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void CustomizedLinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = title_.color ? *title_.color : palette().color(QPalette::ButtonText);
    const QRectF area = QRectF(rect()).adjusted(kInsetX, kInsetTop, -kInsetX, 0);
    painter.setFont(titleFont());
    painter.setPen(color);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title_.text);
    if (title_.underline) {
        const TitleLayout layout = titleLayout();
        painter.fillRect(QRectF(area.left(), area.top() + layout.underlineTop, layout.width,
                                layout.underlineThickness),
                         color);
    }
    if (hasFocus()) {
        // A solid ring along the edge, in the title's colour: it contrasts with the panel as
        // much as the link does (the style's dotted ring stayed below 2:1). The insets keep it
        // clear of the title.
        painter.setPen(QPen(color, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

}  // namespace orv
