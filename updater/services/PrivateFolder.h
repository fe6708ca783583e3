#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace orv {

// A folder that no other local user can change: a real folder (not a link), owned by this
// process's effective user and writable by nobody else. Files in it can be trusted to be the
// ones this user put there; a folder that fails the test is never used.
class PrivateFolder {
  public:
    enum class Status { Ready, CannotCreate, NotAFolder, ForeignOwner, OpenToOthers };

    // Creates `path` with mode 0700 when it is missing (its missing parents with the umask's
    // mode), then checks the folder at `path` itself.
    static Status prepare(const std::string& path);
    // The verdict on a folder's lstat() or fstat() for user `uid`.
    static Status check(const struct stat& status, uid_t uid);
    // "owned by another user" and the like, for the diagnostics log.
    static const char* describe(Status status);
};

}  // namespace orv
