#include "plugin/MessagePortPath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace orv {

namespace {

std::string socketIn(std::string folder) {
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder + MessagePortPath::kPortName;
}

}  // namespace

std::string MessagePortPath::runtimeFolder(const char* xdgRuntimeDir, uid_t uid) {
    struct stat status {};
    if (xdgRuntimeDir == nullptr || xdgRuntimeDir[0] != '/' || lstat(xdgRuntimeDir, &status) != 0 ||
        !S_ISDIR(status.st_mode) || status.st_uid != uid ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return {};
    }
    return xdgRuntimeDir;
}

std::string MessagePortPath::fallbackFolder(uid_t uid, const std::string& tmp) {
    const std::string prefix = kFallbackPrefix + std::to_string(uid) + ".";
    std::string chosen;
    DIR* folder = opendir(tmp.c_str());
    if (folder == nullptr) {
        return {};
    }
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || (!chosen.empty() && name >= chosen)) {
            continue;
        }
        struct stat status {};
        const std::string path = tmp + "/" + name;
        if (lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid &&
            (status.st_mode & 077) == 0) {
            chosen = name;
        }
    }
    closedir(folder);
    return chosen.empty() ? std::string() : tmp + "/" + chosen;
}

std::string MessagePortPath::forEnvironment(const char* xdgRuntimeDir, uid_t uid,
                                            const std::string& tmp) {
    std::string folder = runtimeFolder(xdgRuntimeDir, uid);
    if (folder.empty()) {
        folder = fallbackFolder(uid, tmp);
    }
    return folder.empty() ? std::string() : socketIn(folder);
}

std::string MessagePortPath::prepare(const char* xdgRuntimeDir, uid_t uid, const std::string& tmp) {
    std::string path = forEnvironment(xdgRuntimeDir, uid, tmp);
    if (!path.empty() || uid != geteuid()) {
        return path;
    }
    // A fresh name nobody holds, made with mode 0700.
    std::string pattern = tmp + "/" + kFallbackPrefix + std::to_string(uid) + ".XXXXXX";
    std::vector<char> made(pattern.begin(), pattern.end());
    made.push_back('\0');
    if (mkdtemp(made.data()) == nullptr) {
        return {};
    }
    // Another server may have made one at the same moment: both take the first in order.
    path = forEnvironment(xdgRuntimeDir, uid, tmp);
    if (path != socketIn(made.data())) {
        rmdir(made.data());
    }
    return path;
}

std::string MessagePortPath::current() {
    return forEnvironment(std::getenv("XDG_RUNTIME_DIR"), geteuid());
}

std::string MessagePortPath::prepareCurrent() {
    return prepare(std::getenv("XDG_RUNTIME_DIR"), geteuid());
}

}  // namespace orv
