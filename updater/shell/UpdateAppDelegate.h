#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace orv {

// The application delegate: holds the update window. Reopening has no counterpart here: a second
// launch hands over to the running updater, whose controller raises the window.
class UpdateAppDelegate : public QObject {
    Q_OBJECT
  public:
    explicit UpdateAppDelegate(QWidget* window = nullptr, QObject* parent = nullptr);

    QWidget* window() const { return window_; }

  private:
    QPointer<QWidget> window_;  // not owned
};

}  // namespace orv
