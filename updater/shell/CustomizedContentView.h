#pragma once

#include <QWidget>

namespace orv {

// The update window's content view: Ctrl+W closes the window; every other key goes on as usual.
class CustomizedContentView : public QWidget {
    Q_OBJECT
  public:
    explicit CustomizedContentView(QWidget* parent = nullptr);

    // True when the key closes the window: "w" with Ctrl, without Shift (Alt does not matter).
    static bool isCloseKey(int key, Qt::KeyboardModifiers modifiers);

  protected:
    bool event(QEvent* event) override;
};

}  // namespace orv
