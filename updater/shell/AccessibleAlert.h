#pragma once

#include <QAccessibleWidget>

class QMessageBox;

namespace orv {

// The quit confirmation as assistive technology reads it: an alert named by its message; its
// informative text is read from its label, and is not also the alert's description.
class AccessibleAlert : public QAccessibleWidget {
  public:
    explicit AccessibleAlert(QMessageBox* alert);

    QString text(QAccessible::Text type) const override;
};

}  // namespace orv
