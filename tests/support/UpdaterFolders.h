#pragma once

#include "tests/support/ChildSignal.h"
#include "tests/support/PrivateTmp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace orv::test {

// The fixed path the browser signals the updater through.
inline constexpr const char* kUpdatePipe = "/tmp/orvbrowser_update_pipe";

// The folders of one test's updaters, all in a temporary folder of their own: home, config,
// cache, state and a private runtime folder, which holds the one-updater lock (without it, the
// state folder does). Updaters started with them never meet a real updater's lock, settings or
// partial downloads.
class UpdaterFolders {
  public:
    UpdaterFolders() {
        QDir root(root_.path());
        for (const char* name : {"config", "cache", "state", "runtime"}) {
            root.mkdir(name);
        }
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path(const char* name) const { return QDir(root_.path()).filePath(name); }
    QString config() const { return path("config"); }
    QString runtime() const { return path("runtime"); }
    QString state() const { return path("state"); }

    // Points the updater's folders at these, in `environment`.
    void apply(QProcessEnvironment& environment) const {
        environment.insert("HOME", root_.path());
        environment.insert("XDG_CONFIG_HOME", config());
        environment.insert("XDG_CACHE_HOME", path("cache"));
        environment.insert("XDG_STATE_HOME", state());
        environment.insert("XDG_RUNTIME_DIR", runtime());
    }

  private:
    QTemporaryDir root_;
};

// Ends a child process the test started: SIGTERM, then SIGKILL after `waitMs`. True when it
// ended of its own accord within the first wait. Never signals anything but the live child.
inline bool stopChild(QProcess& process, int waitMs = 15000) {
    if (process.state() == QProcess::NotRunning) {
        return true;
    }
    signalChild(pid_t(process.processId()), SIGTERM);
    if (process.waitForFinished(waitMs)) {
        return true;
    }
    signalChild(pid_t(process.processId()), SIGKILL);
    process.waitForFinished(5000);
    return false;
}

}  // namespace orv::test
