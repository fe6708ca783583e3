/*
 * Sends Notify calls over D-Bus without waiting for the server and remembers the id each valid
 * reply brings. That id links the calls: the next notification passes it to replace the shown one,
 * and an incoming ActionInvoked signal is matched against it before activated() is emitted.
 */
#include "updater/shell/DesktopNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace orv {

namespace {
constexpr const char* kInterface = "org.freedesktop.Notifications";
}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {
    connection_.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                        QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
}

bool DesktopNotifier::notify(const QString& summary, const QString& body) {
    const QDBusConnectionInterface* bus = connection_.interface();
    if (!connection_.isConnected() || bus == nullptr ||
        !bus->isServiceRegistered(QLatin1String(kService)).value()) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("OrvUpdater")}};
    // An id of 0 asks for a new notification, any other replaces that one; the final -1 leaves the
    // display time to the server.
    call << QStringLiteral("OrvUpdater") << shownId_ << QStringLiteral("OrvUpdater") << summary
         << body << QStringList{QLatin1String(kDefaultAction), summary} << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                // An error reply keeps the earlier id. True from notify() therefore means sent,
                // not shown.
                if (reply.isValid()) {
                    shownId_ = reply.value();
                }
                finished->deleteLater();
            });
    return true;
}

void DesktopNotifier::actionInvoked(uint id, const QString& action) {
    // The server's signal can concern other programs' notifications, so the id must match; 0 means
    // none of ours has been confirmed yet.
    if (id != 0 && id == shownId_ && action == QLatin1String(kDefaultAction)) {
        emit activated();
    }
}

}  // namespace orv
