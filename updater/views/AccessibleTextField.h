#pragma once

#include <QAccessibleWidget>

namespace orv {

class TextField;

// What assistive technology reads of a text field: static text named by its text. A field
// without text shows nothing and reads as invisible, so that no empty label is met.
class AccessibleTextField : public QAccessibleWidget {
  public:
    explicit AccessibleTextField(TextField* field);

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
};

}  // namespace orv
