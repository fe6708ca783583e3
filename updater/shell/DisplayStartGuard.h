#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <mutex>
#include <vector>

namespace orv {

// Held while the application object is created. When no window system can be reached (no
// display, or no usable platform plugin), the toolkit would abort; instead one line is written to
// standard error and the process ends with status 0. Messages logged meanwhile are held back and
// passed on once the start has succeeded. `beforeExit` runs before the process ends that way, so
// that work started beside the application's creation is finished.
class DisplayStartGuard {
  public:
    explicit DisplayStartGuard(std::function<void()> beforeExit = {});
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;

    static constexpr const char* kNoDisplayMessage =
        "OrvUpdater: no display to show the update window on\n";

  private:
    struct Held {
        QtMsgType type;
        QString text;
    };
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    std::function<void()> beforeExit_;
    QtMessageHandler previous_ = nullptr;
    std::vector<Held> held_;
    // Guards active_ and its held_: other threads may log meanwhile.
    static std::mutex mutex_;
    static DisplayStartGuard* active_;
};

}  // namespace orv
