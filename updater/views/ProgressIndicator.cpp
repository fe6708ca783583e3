/*
 * Draws a rounded track, a filled part in proportion to the value, and a moving highlight over
 * that part. The setters store what they are given and ask for a repaint; fillFraction() limits
 * the value only when it is read, for both the drawing and the announced value. The highlight
 * advances by timer ticks, and the timer runs only while the animation has been started and the
 * widget is visible.
 */
#include "updater/views/ProgressIndicator.h"

#include <QAccessible>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {
constexpr int kFrameInterval = 40;  // ms between animation frames
// 60 frames of 40 ms make one pass last about 2.4 seconds.
constexpr int kPhaseSteps = 60;     // frames for one pass of the highlight
}  // namespace

ProgressIndicator::ProgressIndicator(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ProgressIndicator::setMinValue(double value) {
    minValue_ = value;
    update();
}

void ProgressIndicator::setMaxValue(double value) {
    maxValue_ = value;
    update();
}

void ProgressIndicator::setDoubleValue(double value) {
    // Read before value_ changes, to compare afterwards: with a maximum of 100, going from 100 to
    // 120 shows 100 both times and announces nothing.
    const double shown = shownValue();
    value_ = value;
    update();
    // Only a change of what the bar shows is announced, not every report of the download.
    if (QAccessible::isActive() && shownValue() != shown) {
        QAccessibleValueChangeEvent event(this, shownValue());
        QAccessible::updateAccessibility(&event);
    }
}

void ProgressIndicator::startAnimation() {
    animating_ = true;
    updateTimer();
}

void ProgressIndicator::sizeToFit() {
    resize(width(), kThickness);
}

double ProgressIndicator::fillFraction() const {
    const double range = maxValue_ - minValue_;
    // Written as a negation so that a NaN range is caught along with an empty or reversed one. A
    // NaN value must be caught here too, since std::clamp would hand it through.
    if (!(range > 0.0) || std::isnan(value_)) {
        return 0.0;
    }
    return std::clamp((value_ - minValue_) / range, 0.0, 1.0);
}

double ProgressIndicator::shownValue() const {
    return minValue_ + fillFraction() * (maxValue_ - minValue_);
}

void ProgressIndicator::updateTimer() {
    if (animating_ && isVisible()) {
        // A running timer is left alone, so repeated starts do not delay the next frame.
        if (!timer_.isActive()) {
            timer_.start(kFrameInterval, this);
        }
    } else {
        timer_.stop();
    }
}

void ProgressIndicator::showEvent(QShowEvent*) {
    updateTimer();
}

void ProgressIndicator::hideEvent(QHideEvent*) {
    // isVisible() is already false when the hide event arrives, so this stops the timer; phase_
    // stays, and the highlight goes on from there when the bar is shown again.
    updateTimer();
}

void ProgressIndicator::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    phase_ = (phase_ + 1) % kPhaseSteps;
    update();
}

void ProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1-wide outline on pixel centres and inside the widget.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2.0;

    QLinearGradient trackFill(track.topLeft(), track.bottomLeft());
    trackFill.setColorAt(0.0, QColor(0xD9, 0xD9, 0xD9));
    trackFill.setColorAt(1.0, QColor(0xEC, 0xEC, 0xEC));
    painter.setPen(QPen(QColor(0xB4, 0xB4, 0xB4), 1.0));
    painter.setBrush(trackFill);
    painter.drawRoundedRect(track, radius, radius);

    const double fraction = indeterminate_ ? 1.0 : fillFraction();
    if (fraction <= 0.0) {
        return;
    }
    QRectF filled = track;
    // At least as wide as high, so the rounded ends keep their shape: in a 230x10 bar the track is
    // 229x9, and 1 percent gives 9 instead of 2.29. Zero has already returned above.
    filled.setWidth(std::max(track.height(), track.width() * fraction));
    if (isRightToLeft()) {
        filled.moveRight(track.right());  // fills from the leading edge
    }
    QPainterPath path;
    path.addRoundedRect(filled, radius, radius);

    QLinearGradient barFill(filled.topLeft(), filled.bottomLeft());
    barFill.setColorAt(0.0, QColor(0x6C, 0xB4, 0xF5));
    barFill.setColorAt(0.5, QColor(0x2F, 0x86, 0xE0));
    barFill.setColorAt(1.0, QColor(0x1E, 0x6C, 0xC8));
    painter.setPen(QPen(QColor(0x1A, 0x5E, 0xB0), 1.0));
    painter.setBrush(barFill);
    painter.drawPath(path);

    if (animating_) {
        // A soft light sweeping from left to right across the filled part.
        const qreal span = filled.width();
        // phase_ runs from 0 to 59, so dividing by 59 puts the first frame on the left edge and
        // the last exactly on the right edge.
        const qreal centre = filled.left() + span * phase_ / (kPhaseSteps - 1);
        QLinearGradient shine(QPointF(centre - 24.0, 0), QPointF(centre + 24.0, 0));
        shine.setColorAt(0.0, QColor(255, 255, 255, 0));
        shine.setColorAt(0.5, QColor(255, 255, 255, 70));
        shine.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shine);
        // Drawing the same path again keeps the light within the filled part.
        painter.drawPath(path);
    }
}

}  // namespace orv
