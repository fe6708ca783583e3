#include "updater/shell/UpdaterInstance.h"

#include "updater/services/LogCategories.h"
#include "updater/services/PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace orv {

std::string UpdaterInstance::lockFolder(const char* xdgRuntimeDir, uid_t uid) {
    struct stat status {};
    if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/' &&
        ::lstat(xdgRuntimeDir, &status) == 0 &&
        PrivateFolder::check(status, uid) == PrivateFolder::Status::Ready) {
        return xdgRuntimeDir;
    }
    return "/tmp/OrvUpdater-" + std::to_string(uid);
}

UpdaterInstance::Role UpdaterInstance::claim(const std::string& folder) {
    const PrivateFolder::Status status = PrivateFolder::prepare(folder);
    if (status != PrivateFolder::Status::Ready) {
        qCInfo(pipeLog, "no one-updater lock: folder %s is %s", folder.c_str(),
               PrivateFolder::describe(status));
        return Role::Unknown;
    }
    const std::string path = folder + "/" + kLockName;
    const int made = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made >= 0) {
        ::close(made);
    }
    switch (lock_.tryLock(path)) {
        case FileLock::Result::Locked:
            return Role::First;
        case FileLock::Result::Busy:
            return Role::Second;
        case FileLock::Result::Failed:
            break;
    }
    qCInfo(pipeLog, "no one-updater lock: %s cannot be locked", path.c_str());
    return Role::Unknown;
}

UpdaterInstance::Role UpdaterInstance::claim() {
    return claim(lockFolder(std::getenv("XDG_RUNTIME_DIR"), ::geteuid()));
}

}  // namespace orv
