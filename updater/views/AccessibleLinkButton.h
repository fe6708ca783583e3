#pragma once

#include <QAccessibleWidget>

namespace orv {

class CustomizedLinkButton;

// What assistive technology reads of the link button: a link named by its title, which
// the press action follows.
class AccessibleLinkButton : public QAccessibleWidget {
  public:
    explicit AccessibleLinkButton(CustomizedLinkButton* button);

    QString text(QAccessible::Text type) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

  private:
    CustomizedLinkButton* button() const;
};

}  // namespace orv
