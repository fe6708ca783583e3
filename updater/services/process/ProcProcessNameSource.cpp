#include "updater/services/process/ProcProcessNameSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace orv {

namespace {

bool isPid(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

// Reads at most `size` bytes of the file at `path` under `dirFd`; -1 when it cannot be read.
ssize_t readSmallFile(int dirFd, const std::string& path, char* buffer, std::size_t size) {
    const int fd = ::openat(dirFd, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;  // the process ended meanwhile
    }
    const ssize_t n = ::read(fd, buffer, size);
    ::close(fd);
    return n;
}

// The user of a process whose "Uid:" line (real, effective, saved, file system) of its status file
// names the same user as real and effective one; none for a mixed line. A set-user-ID program
// that another user started (through a link of any name, which becomes its name) runs with the
// file owner's effective user, but is theirs: its real user.
std::optional<uid_t> soleUser(std::string_view status) {
    const std::size_t line = status.find("\nUid:");
    if (line == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string text(status.substr(line + 5, 64));
    unsigned long real = 0;
    unsigned long effective = 0;
    if (std::sscanf(text.c_str(), "%lu %lu", &real, &effective) != 2 || real != effective) {
        return std::nullopt;
    }
    return uid_t(effective);
}

}  // namespace

ProcProcessNameSource::ProcProcessNameSource(std::string procRoot, std::optional<uid_t> owner)
    : procRoot_(std::move(procRoot)), owner_(owner) {}

int ProcProcessNameSource::processNames(std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(procRoot_.c_str());
    if (dir == nullptr) {
        return errno != 0 ? errno : EIO;
    }
    const int dirFd = ::dirfd(dir);
    std::string path;
    int error = 0;
    for (;;) {
        // Only readdir itself can fail the snapshot: errno is cleared right before it, since
        // reading an entry of a process that just ended leaves errno set.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        if (!isPid(entry->d_name)) {
            continue;
        }
        if (owner_) {
            // The status file's Uid line comes well before its first 2 KiB end.
            char status[2048];
            path.assign(entry->d_name).append("/status");
            const ssize_t n = readSmallFile(dirFd, path, status, sizeof status);
            if (n < 0 || soleUser(std::string_view(status, std::size_t(n))) != owner_) {
                continue;
            }
        }
        char buffer[64];
        path.assign(entry->d_name).append("/comm");
        const ssize_t n = readSmallFile(dirFd, path, buffer, sizeof buffer);
        if (n < 0) {
            continue;
        }
        std::string name(buffer, std::size_t(n));
        if (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        names.push_back(std::move(name));
    }
    ::closedir(dir);
    if (error != 0) {
        names.clear();
        return error;
    }
    return 0;
}

}  // namespace orv
