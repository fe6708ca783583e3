#include "updater/views/StatusAnnouncer.h"

#include <QEvent>

namespace orv {

StatusAnnouncer::StatusAnnouncer(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
    hide();
}

void StatusAnnouncer::announce(const QString& message) {
    // Screen readers speak a notification when it is shown, not when its name changes.
    hide();
    setAccessibleName(message);
    pending_ = !message.isEmpty();
    if (pending_) {
        // After what the same turn of the event loop does, such as moving the focus, which a
        // screen reader would otherwise speak over the message.
        QMetaObject::invokeMethod(this, &StatusAnnouncer::showPending, Qt::QueuedConnection);
    }
}

void StatusAnnouncer::showPending() {
    if (!pending_) {
        return;
    }
    if (window()->isActiveWindow()) {
        pending_ = false;
        show();
    } else {
        window()->removeEventFilter(this);
        window()->installEventFilter(this);
    }
}

bool StatusAnnouncer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate && watched == window()) {
        showPending();
    }
    return false;
}

}  // namespace orv
