#include "updater/services/pipe/UpdatePipeSignal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

namespace {

// A FIFO others could have opened (any mode but 0600) may have their reader on it: no sign of
// an updater of this user. The listener makes such a FIFO afresh.
bool isOwnFifo(const struct stat& status) {
    return S_ISFIFO(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & 07777) == 0600;
}

}  // namespace

bool UpdatePipeSignal::send(const std::string& path) {
    // Another user's FIFO is not even opened: its reader would take the open for a signal.
    struct stat atPath {};
    if (::lstat(path.c_str(), &atPath) != 0 || !isOwnFifo(atPath)) {
        return false;
    }
    // Without a reader a non-blocking open for writing fails (ENXIO) instead of waiting.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    const bool own = ::fstat(fd, &status) == 0 && isOwnFifo(status);
    ::close(fd);
    return own;
}

}  // namespace orv
