#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace orv {

// Held while the application object is created. When no window system can be reached (no
// display, or no usable platform plugin), the toolkit would abort; instead one line is written to
// standard error and the process ends with status 0. Messages logged meanwhile are held back and
// passed on once the start has succeeded.
class DisplayStartGuard {
  public:
    DisplayStartGuard();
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

    QtMessageHandler previous_ = nullptr;
    std::vector<Held> held_;
    static DisplayStartGuard* active_;
};

}  // namespace orv
