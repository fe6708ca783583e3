#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace orv {

// The application delegate: shows the update window again when the application is reopened
// without a visible window.
class UpdateAppDelegate : public QObject {
    Q_OBJECT
  public:
    explicit UpdateAppDelegate(QWidget* window = nullptr, QObject* parent = nullptr);

    QWidget* window() const { return window_; }
    void setWindow(QWidget* window) { window_ = window; }

    void applicationDidFinishLaunching() {}
    // Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

  private:
    QPointer<QWidget> window_;  // not owned
};

}  // namespace orv
