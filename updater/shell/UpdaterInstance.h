#pragma once

#include "updater/services/files/FileLock.h"

#include <sys/types.h>

#include <string>

namespace orv {

// One updater per user: the updater that holds an exclusive lock on kLockName in the user's
// runtime folder is the one that shows the window and listens on the update pipe. The folder is
// $XDG_RUNTIME_DIR when that is a private folder (PrivateFolder), else the folder OrvBrowser in
// the user's state folder ($XDG_STATE_HOME, by default ~/.local/state), created 0700 when
// missing; never a name under the shared /tmp that another user could take first. Nothing
// another user can make or hold (a folder, a file or a reader of the update pipe) decides
// whether this user's updater runs.
class UpdaterInstance {
  public:
    static constexpr const char* kLockName = "OrvUpdater.lock";

    enum class Role {
        First,    // the lock is held: this updater shows the window
        Second,   // another updater of this user holds it: hand over to it and end
        Unknown,  // no private folder or no lock; why is logged in orv.pipe
    };

    // The folder that holds the lock for `uid`, from the values of XDG_RUNTIME_DIR,
    // XDG_STATE_HOME and HOME (each may be null; only absolute paths count). Empty when there is
    // none.
    static std::string lockFolder(const char* xdgRuntimeDir, const char* xdgStateHome,
                                  const char* home, uid_t uid);

    // Takes the lock in `folder` (created when missing) and keeps it while this object lives.
    // Unknown for an empty folder.
    Role claim(const std::string& folder);
    // The same in the folder for this process's environment and effective user.
    Role claim();

  private:
    FileLock lock_;
};

}  // namespace orv
