/*
 * Lists the names of the running processes by reading the comm file in each numbered folder under
 * procRoot_. The result is 0 or an errno value, and a process that ends during the listing is
 * merely left out.
 */
#include "updater/services/ProcProcessNameSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orv {

namespace {

// Entries such as "self" or "meminfo" are not made of digits alone and are passed over.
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

}  // namespace

ProcProcessNameSource::ProcProcessNameSource(std::string procRoot)
    : procRoot_(std::move(procRoot)) {}

int ProcProcessNameSource::processNames(std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(procRoot_.c_str());
    if (dir == nullptr) {
        // Zero would mean success to the caller, so a failure without an errno becomes EIO.
        return errno != 0 ? errno : EIO;
    }
    // This descriptor belongs to `dir`; closedir() closes it.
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
        path.assign(entry->d_name).append("/comm");
        const int fd = ::openat(dirFd, path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;  // the process ended meanwhile
        }
        // Fifteen characters and a newline fit easily, so one read is enough.
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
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
        // A list cut short could make a running process look absent, so none is returned.
        names.clear();
        return error;
    }
    return 0;
}

}  // namespace orv
