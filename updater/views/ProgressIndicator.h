#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace orv {

// Determinate progress bar. It keeps the value it is given as it stands (no clamping); only
// the drawing limits the filled part to the bar. Once started, a soft highlight runs along
// the filled part while the bar is shown.
class ProgressIndicator : public QWidget {
    Q_OBJECT

  public:
    // The bar's natural thickness, that of a mini bar.
    static constexpr int kThickness = 10;

    explicit ProgressIndicator(QWidget* parent = nullptr);

    void setIndeterminate(bool indeterminate) { indeterminate_ = indeterminate; }
    bool isIndeterminate() const { return indeterminate_; }
    void setMinValue(double value);
    void setMaxValue(double value);
    double minValue() const { return minValue_; }
    double maxValue() const { return maxValue_; }
    void setDoubleValue(double value);
    double doubleValue() const { return value_; }

    void startAnimation();
    bool isAnimating() const { return animating_; }

    // Sets the height to the natural thickness; origin and width stay.
    void sizeToFit();
    // Part of the bar that is filled, 0 to 1.
    double fillFraction() const;
    // The value the bar shows: its value limited to its range. Changes of it (and only they)
    // are announced to assistive technology.
    double shownValue() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void updateTimer();

    bool indeterminate_ = true;
    double minValue_ = 0.0;
    double maxValue_ = 100.0;
    double value_ = 0.0;
    bool animating_ = false;
    int phase_ = 0;
    QBasicTimer timer_;
};

}  // namespace orv
