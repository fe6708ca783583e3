#include "updater/shell/FirstPaintGate.h"

#include <QEvent>

#include <utility>

namespace orv {

FirstPaintGate::FirstPaintGate(QWidget* window, std::chrono::milliseconds latest, QObject* parent)
    : QObject(parent), window_(window) {
    if (!window_) {
        open_ = true;
        return;
    }
    window_->installEventFilter(this);
    latest_.setSingleShot(true);
    connect(&latest_, &QTimer::timeout, this, &FirstPaintGate::open);
    latest_.start(latest);
}

void FirstPaintGate::run(std::function<void()> work) {
    if (open_) {
        work();
    } else {
        waiting_.push_back(std::move(work));
    }
}

bool FirstPaintGate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        // Queued behind the paint, so that the frame reaches the screen first.
        QTimer::singleShot(0, this, &FirstPaintGate::open);
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaintGate::open() {
    if (open_) {
        return;
    }
    open_ = true;
    latest_.stop();
    if (window_) {
        window_->removeEventFilter(this);
    }
    // Work that runs may ask for more; it runs at once, the gate being open.
    std::vector<std::function<void()>> waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& work : waiting) {
        work();
    }
}

}  // namespace orv
