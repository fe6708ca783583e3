/*
 * Works out the socket path that the plug-in and the server must agree on without talking to each
 * other. The runtime folder is tried first and a scan of `tmp` second; both are judged by owner
 * and mode as read from the file system. Looking up changes nothing on disk; only prepare() makes
 * a folder, and it then repeats the lookup to see which folder won.
 */
#include "plugin/MessagePortPath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace orv {

std::string MessagePortPath::socketIn(std::string folder) {
    // "/run/user/1000" and "/run/user/1000/" give the same path, which matters because prepare()
    // compares paths as text.
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder + kPortName;
}

bool MessagePortPath::isPrivateFolder(const std::string& path, uid_t uid) {
    struct stat status {};
    // lstat() does not follow links, so a link to a private folder fails S_ISDIR. The mask 077
    // covers all rights of group and others: 0700 passes, 0710 does not.
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid &&
           (status.st_mode & 077) == 0;
}

std::string MessagePortPath::runtimeFolder(const char* xdgRuntimeDir, uid_t uid) {
    struct stat status {};
    // Only write access by others rules this folder out: 0755 passes, 0775 does not.
    if (xdgRuntimeDir == nullptr || xdgRuntimeDir[0] != '/' || lstat(xdgRuntimeDir, &status) != 0 ||
        !S_ISDIR(status.st_mode) || status.st_uid != uid ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return {};
    }
    return xdgRuntimeDir;
}

std::string MessagePortPath::fallbackFolder(uid_t uid, const std::string& tmp) {
    // The closing dot keeps user 100 from matching the folders of user 1000.
    const std::string prefix = kFallbackPrefix + std::to_string(uid) + ".";
    const auto deadline = std::chrono::steady_clock::now() + kScanTime;
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(tmp.c_str()), &closedir);
    if (!folder) {
        return {};
    }
    std::string chosen;
    size_t candidates = 0;
    size_t entries = 0;
    while (const dirent* entry = readdir(folder.get())) {
        // The clock is read only once per 256 entries, which keeps it from adding to the cost of
        // each one.
        if (++entries % 256 == 0 && std::chrono::steady_clock::now() > deadline) {
            return {};
        }
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        // Counts every name with the prefix, whoever owns it: the 1000th is still looked at, the
        // 1001st ends the scan with no result.
        if (++candidates > kMaxCandidates) {
            return {};
        }
        // readdir() gives no fixed order, so the smallest name is kept. Comparing names first
        // saves an lstat() for those that could not win.
        if ((chosen.empty() || name < chosen) && isPrivateFolder(tmp + "/" + name, uid)) {
            chosen = name;
        }
    }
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
    // mkdtemp() makes folders for the effective user, so one made for another uid would not count.
    if (!path.empty() || uid != geteuid()) {
        return path;
    }
    // A fresh name nobody holds, made with mode 0700.
    std::string pattern = tmp + "/" + kFallbackPrefix + std::to_string(uid) + ".XXXXXX";
    // mkdtemp() writes the chosen name over the X's, so it needs a writable buffer that ends in
    // NUL.
    std::vector<char> made(pattern.begin(), pattern.end());
    made.push_back('\0');
    if (mkdtemp(made.data()) == nullptr) {
        return {};
    }
    // Another server may have made one at the same moment: both take the first in order.
    path = forEnvironment(xdgRuntimeDir, uid, tmp);
    // If the second lookup chose another folder or none, the one just made is removed; rmdir()
    // takes only an empty folder.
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
