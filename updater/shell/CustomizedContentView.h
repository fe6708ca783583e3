#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

namespace orv {

// The update window's content view: Ctrl+W closes the window; Enter presses the focused
// button, else the enabled default button, and Escape the escape button, as in a dialog,
// when the focused control does not take the key itself; every other key goes on as usual.
class CustomizedContentView : public QWidget {
    Q_OBJECT
  public:
    explicit CustomizedContentView(QWidget* parent = nullptr);

    // True when the key closes the window: "w" with Ctrl, without Shift (Alt does not matter).
    static bool isCloseKey(int key, Qt::KeyboardModifiers modifiers);

    void setEscapeButton(QAbstractButton* button) { escapeButton_ = button; }

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPointer<QAbstractButton> escapeButton_;
};

}  // namespace orv
