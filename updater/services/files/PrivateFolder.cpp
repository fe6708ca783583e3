/*
 * Creates a private folder when it is missing and judges, from stat data, whether other users
 * could change it or a file in it. prepare() passes what lstat() reports to check(), which tests
 * type, owner and mode in that order, so the first failure names the status. check() and
 * isOwnFile() make no system calls: their verdict is only as fresh as the stat they are given.
 */
#include "updater/services/files/PrivateFolder.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace orv {

PrivateFolder::Status PrivateFolder::prepare(const std::string& path, int* error) {
    const auto cannotCreate = [error](int number) {
        if (error != nullptr) {
            *error = number;
        }
        return Status::CannotCreate;
    };
    struct stat status {};
    if (path.empty()) {
        return cannotCreate(ENOENT);
    }
    // lstat() does not follow a link at the end of the path, so check() sees the link itself and
    // answers NotAFolder.
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            return cannotCreate(errno);
        }
        std::error_code ignored;  // the mkdir below fails then, with its own errno
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) {
            std::filesystem::create_directories(parent, ignored);
        }
        // Made private from its first moment; another process may have made it meanwhile.
        if ((::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) ||
            ::lstat(path.c_str(), &status) != 0) {
            return cannotCreate(errno);
        }
    }
    return check(status, ::geteuid());
}

PrivateFolder::Status PrivateFolder::check(const struct stat& status, uid_t uid) {
    if (!S_ISDIR(status.st_mode)) {
        return Status::NotAFolder;
    }
    if (status.st_uid != uid) {
        return Status::ForeignOwner;
    }
    // Reading is not tested: mode 0755 passes, 0775 and 0757 do not.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return Status::OpenToOthers;
    }
    return Status::Ready;
}

bool PrivateFolder::isOwnFile(const struct stat& status, uid_t uid, gid_t gid) {
    // Mode 0664 passes only when the file's group is `gid`; 0666 fails whatever the group.
    return S_ISREG(status.st_mode) && status.st_uid == uid && status.st_nlink == 1 &&
           (status.st_mode & S_IWOTH) == 0 &&
           ((status.st_mode & S_IWGRP) == 0 || status.st_gid == gid);
}

const char* PrivateFolder::describe(Status status) {
    switch (status) {
        case Status::Ready:
            return "private";
        case Status::CannotCreate:
            return "cannot be created";
        case Status::NotAFolder:
            return "not a folder (or a link)";
        case Status::ForeignOwner:
            return "owned by another user";
        case Status::OpenToOthers:
            return "writable by group or others";
    }
    return "unusable";
}

}  // namespace orv
