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
    // mode), then checks the folder at `path` itself. CannotCreate keeps the errno of the call
    // that failed in `error`, when given.
    static Status prepare(const std::string& path, int* error = nullptr);
    // The verdict on a folder's lstat() or fstat() for user `uid`.
    static Status check(const struct stat& status, uid_t uid);
    // Whether a file found in such a folder is this user's alone: a regular file of `uid` with no
    // second name (a hard link elsewhere, perhaps another user's way to it) that others cannot
    // write (group write only for the user's own group `gid`). A folder that was open to others
    // for a while, or one reached through a folder another user can change, may hold a file they
    // made or opened then; the folder's check alone says nothing about it.
    static bool isOwnFile(const struct stat& status, uid_t uid, gid_t gid);
    // "owned by another user" and the like, for the diagnostics log.
    static const char* describe(Status status);
};

}  // namespace orv
