/*
 * Decides whether this process is the user's first updater: it picks a folder, makes sure that it
 * is private, then tries to lock a file in it. Any step that fails gives Unknown with a log entry,
 * so the caller can choose another way to decide.
 */
#include "updater/shell/UpdaterInstance.h"

#include "updater/services/files/PrivateFolder.h"
#include "updater/services/tasks/LogCategories.h"
#include "updater/shell/UpdateDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace orv {

namespace {

bool isAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

}  // namespace

std::string UpdaterInstance::lockFolder(const char* xdgRuntimeDir, const char* xdgStateHome,
                                        const char* home, uid_t uid) {
    struct stat status {};
    // lstat looks at the entry itself, not at the target of a symbolic link. An unsuitable runtime
    // folder gives way to the next candidate; the later candidates are not examined until claim
    // prepares them.
    if (isAbsolute(xdgRuntimeDir) && ::lstat(xdgRuntimeDir, &status) == 0 &&
        PrivateFolder::check(status, uid) == PrivateFolder::Status::Ready) {
        return xdgRuntimeDir;
    }
    if (isAbsolute(xdgStateHome)) {
        return std::string(xdgStateHome) + "/" + UpdateDefaults::kBrowserName;
    }
    // With the other two unset, a home of /home/user gives /home/user/.local/state/OrvBrowser.
    if (isAbsolute(home)) {
        return std::string(home) + "/.local/state/" + UpdateDefaults::kBrowserName;
    }
    return {};
}

UpdaterInstance::Role UpdaterInstance::claim(const std::string& folder) {
    if (folder.empty()) {
        qCInfo(pipeLog, "no one-updater lock: no runtime, state or home folder is set");
        return Role::Unknown;
    }
    const PrivateFolder::Status status = PrivateFolder::prepare(folder);
    if (status != PrivateFolder::Status::Ready) {
        qCInfo(pipeLog, "no one-updater lock: folder %s is %s", folder.c_str(),
               PrivateFolder::describe(status));
        return Role::Unknown;
    }
    const std::string path = folder + "/" + kLockName;
    // A lock file that another user could have opened is made afresh: their descriptor of it
    // would hold the lock and make every launch of this user's hand over to nobody.
    switch (lock_.tryLockPrivateFile(path, false)) {
        // The lock belongs to the member lock_, so this object must live as long as the updater is
        // to count as the first.
        case FileLock::Result::Locked:
            return Role::First;
        case FileLock::Result::Busy:
            return Role::Second;
        // Leaves the switch for the log entry below.
        case FileLock::Result::Failed:
            break;
    }
    qCInfo(pipeLog, "no one-updater lock: %s cannot be locked", path.c_str());
    return Role::Unknown;
}

UpdaterInstance::Role UpdaterInstance::claim() {
    return claim(lockFolder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("XDG_STATE_HOME"),
                            std::getenv("HOME"), ::geteuid()));
}

}  // namespace orv
