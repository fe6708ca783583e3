#include "updater/services/UpdatePipeSignal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

bool UpdatePipeSignal::send(const std::string& path) {
    // Without a reader a non-blocking open for writing fails (ENXIO) instead of waiting.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    const bool fifo = ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
    ::close(fd);
    return fifo;
}

}  // namespace orv
