#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace orv {

// Shows desktop notifications through org.freedesktop.Notifications on a D-Bus connection, when
// a notification server is there. Screen readers speak them as they speak other notifications.
// Each new notification replaces the one shown before.
class DesktopNotifier : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kDefaultAction = "default";

    explicit DesktopNotifier(QDBusConnection connection, QObject* parent = nullptr);

    // Sends the notification; false, with nothing sent, when no server is on the bus.
    bool notify(const QString& summary, const QString& body);

  signals:
    // The user chose the notification itself (its default action).
    void activated();

  private slots:
    void actionInvoked(uint id, const QString& action);

  private:
    QDBusConnection connection_;
    uint shownId_ = 0;
};

}  // namespace orv
