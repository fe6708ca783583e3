#pragma once

#include <QAccessibleWidget>

namespace orv {

class ProgressIndicator;

// What assistive technology reads of the progress indicator: a progress bar whose value is
// the shown part of its range (a value outside the range reads as the nearer end).
class AccessibleProgressIndicator : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit AccessibleProgressIndicator(ProgressIndicator* indicator);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;

    QVariant currentValue() const override;
    // Read-only: assistive technology cannot move the bar.
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

  private:
    ProgressIndicator* indicator() const;
};

}  // namespace orv
