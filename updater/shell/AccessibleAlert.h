#pragma once

#include <QAccessibleWidget>

class QMessageBox;

namespace orv {

// The quit confirmation as assistive technology reads it: an alert named by its message and
// described by its informative text.
class AccessibleAlert : public QAccessibleWidget {
  public:
    explicit AccessibleAlert(QMessageBox* alert);

    QString text(QAccessible::Text type) const override;
};

}  // namespace orv
