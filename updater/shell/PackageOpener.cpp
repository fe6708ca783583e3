/*
 * Hands a package to the desktop, either shown in the file manager over D-Bus or opened by an
 * external program. Both ways refuse a path that is empty or names no file. The first blocks and
 * returns its answer; the second returns early and answers through `done`, once the first of
 * several events has settled it.
 */
#include "updater/shell/PackageOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace orv {

bool PackageOpener::openWithFileManager(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                       "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks for up to five seconds; an error reply or a timeout counts as not opened.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void PackageOpener::openWithDefaultApplication(const QString& path, QObject* context,
                                               std::function<void(bool opened)> done,
                                               const QString& opener, int patience) {
    auto* process = new QProcess(context);
    // Shared because each connection below holds its own copy of `decide`: emptying the one
    // callback silences all of them.
    auto finish = std::make_shared<std::function<void(bool)>>(std::move(done));
    // Called once: the first of exit, failure to start and the end of patience decides.
    auto decide = [process, finish](bool opened) {
        if (!*finish) {
            return;
        }
        const auto report = std::move(*finish);
        *finish = nullptr;
        // Destroying a QProcess kills its program, so one that still runs is left to its parent,
        // the context.
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
        }
        report(opened);
    };
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        // Deferred to the event loop, so that a refused path does not call `done` from inside this
        // function.
        QTimer::singleShot(0, process, [decide] { decide(false); });
        return;
    }
    QObject::connect(process, &QProcess::finished, process,
                     [decide](int code, QProcess::ExitStatus status) {
                         decide(status == QProcess::NormalExit && code == 0);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [decide](QProcess::ProcessError e) {
                         if (e == QProcess::FailedToStart) {
                             decide(false);
                         }
                     });
    // A program run in the foreground keeps the opener waiting while it shows the package; it
    // is left running (the process object goes with the context).
    QTimer::singleShot(patience, process, [decide] { decide(true); });
    process->setStandardInputFile(QProcess::nullDevice());
    // The path travels as one argument without a shell, so spaces in it need no quoting.
    process->start(opener, {path});
}

}  // namespace orv
