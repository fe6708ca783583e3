#pragma once

#include <QWidget>

namespace orv {

// Tells assistive technology of a status message without moving the keyboard focus: an
// object without size or drawing that reads as a notification named by the message and
// appears anew with each one, which screen readers speak when it appears. It appears on the
// next turn of the event loop, and a message given while the window is inactive when the
// window becomes active, so that what the screen reader says of a focus move or of the newly
// active window does not cut it off.
class StatusAnnouncer : public QWidget {
    Q_OBJECT

  public:
    explicit StatusAnnouncer(QWidget* parent = nullptr);

    // Announces `message`; an empty message hides the announcer.
    void announce(const QString& message);
    QString message() const { return accessibleName(); }
    bool isPending() const { return pending_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showPending();

    bool pending_ = false;
};

}  // namespace orv
