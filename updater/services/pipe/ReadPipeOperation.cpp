#include "updater/services/pipe/ReadPipeOperation.h"

#include "updater/services/tasks/LogCategories.h"

#include <QStringDecoder>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace orv {

namespace {

// Whether a FIFO of this user can be opened by no one else. One with any other mode may have been
// opened by another user while it was open to them; such a descriptor outlives any chmod.
bool isPrivateFifo(const struct stat& status, uid_t user) {
    return S_ISFIFO(status.st_mode) && status.st_uid == user && (status.st_mode & 07777) == 0600;
}

// Opens this user's FIFO at `path` for reading without blocking and without following a link,
// making it (mode 0600) when the path is free. Removes a stray regular file or symbolic link of
// this user, and replaces an own FIFO whose mode is not 0600 by a fresh one, so that descriptors
// others opened on the old one reach nothing. A FIFO of another user is left alone: its owner
// could read the browser's signals or feed the listener signals of their own. -1 when there is
// no usable FIFO, with the reason in `refusal`; `created` tells whether this call made the FIFO.
int openFifo(const std::string& path, bool& created, const char*& refusal) {
    const uid_t user = ::geteuid();
    for (int attempt = 0; attempt < 3; ++attempt) {
        created = ::mkfifo(path.c_str(), 0600) == 0;
        struct stat before {};
        if (::lstat(path.c_str(), &before) != 0) {
            refusal = "it cannot be created";
            return -1;
        }
        if (!S_ISFIFO(before.st_mode)) {
            const bool stray = S_ISREG(before.st_mode) || S_ISLNK(before.st_mode);
            if (stray && before.st_uid == user && ::unlink(path.c_str()) == 0) {
                continue;  // make the FIFO now
            }
            refusal = "something other than a FIFO is there";
            return -1;
        }
        if (before.st_uid != user) {
            refusal = "the FIFO there belongs to another user";
            return -1;
        }
        if (!created && !isPrivateFifo(before, user)) {
            if (::unlink(path.c_str()) == 0) {
                continue;  // made afresh, 0600
            }
            refusal = "the FIFO there is open to others and cannot be replaced";
            return -1;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            refusal = "it cannot be opened";
            return -1;
        }
        struct stat after {};
        if (::fstat(fd, &after) != 0 || !S_ISFIFO(after.st_mode) || after.st_uid != user ||
            after.st_ino != before.st_ino || after.st_dev != before.st_dev) {
            ::close(fd);
            refusal = "the FIFO was replaced while it was opened";
            return -1;
        }
        // A umask can take bits from the mode it was made with; no one else could open it.
        if (created && (after.st_mode & 07777) != 0600) {
            ::fchmod(fd, 0600);
        }
        return fd;
    }
    refusal = "a stray file there keeps coming back";
    return -1;
}

// Whether `path` still names the FIFO open as `fd`; false once it was removed or replaced.
bool pathNamesFifo(const std::string& path, int fd) {
    struct stat atPath {};
    struct stat open {};
    return ::lstat(path.c_str(), &atPath) == 0 && ::fstat(fd, &open) == 0 &&
           atPath.st_ino == open.st_ino && atPath.st_dev == open.st_dev;
}

// Closes the FIFO, removing it from the path if this listener made it and it still sits there.
// Another updater may have made the FIFO this one waits on: only its maker removes it.
void closeFifo(const std::string& path, int fd, bool created) {
    if (created && pathNamesFifo(path, fd)) {
        ::unlink(path.c_str());
    }
    ::close(fd);
}

// On a FIFO that stays at the path, the close of the writer just read belongs to its signal:
// waits for it (at most kPathCheckMs, or until woken), or a reader opened next beside that
// writer would take the close for a signal of its own.
void awaitWriterClose(int fd, int wakeFd) {
    pollfd fds[2] = {{fd, 0, 0}, {wakeFd, POLLIN, 0}};  // a hang-up is reported unasked
    while (::poll(fds, wakeFd >= 0 ? 2 : 1, ReadPipeOperation::kPathCheckMs) < 0 &&
           errno == EINTR) {
    }
}

}  // namespace

ReadPipeOperation::ReadPipeOperation(ReportTarget<PipeObserver> observer, std::string path)
    : observer(observer), path_(std::move(path)) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ReadPipeOperation::~ReadPipeOperation() {
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

void ReadPipeOperation::wake() {
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

void ReadPipeOperation::main() {
    const char* refusal = nullptr;  // the reason logged last
    while (!isCancelled()) {
        const PipeRead read = readPipe(path_, wakeFd_);
        if (read.status == PipeRead::Status::Woken || isCancelled()) {
            return;
        }
        if (read.status == PipeRead::Status::Unavailable) {
            if (read.refusal != refusal) {
                refusal = read.refusal;
                qCInfo(pipeLog, "update pipe %s not used: %s; trying again every %d ms",
                       path_.c_str(), refusal, kBackOffMs);
            }
            // Back off instead of spinning; cancelling ends the wait early.
            pollfd wait{wakeFd_, POLLIN, 0};
            ::poll(&wait, wakeFd_ >= 0 ? 1 : 0, kBackOffMs);
            continue;
        }
        refusal = nullptr;
        report(observer, &PipeObserver::finishReadPipe, Delivery::Wait, read.message);
    }
}

QString ReadPipeOperation::readPipe(const std::string& path) {
    return readPipe(path, -1).message;
}

ReadPipeOperation::PipeRead ReadPipeOperation::readPipe(const std::string& path, int wakeFd) {
    PipeRead result;
    // One read takes all that one write of up to PIPE_BUF bytes put there at once, so that none of
    // it is left for another message; the message is its first kBufferSize bytes.
    char buffer[PIPE_BUF];
    std::memset(buffer, 0, sizeof buffer);
    bool created = false;
    int fd = openFifo(path, created, result.refusal);
    if (fd < 0) {
        return result;
    }
    // A FIFO opened for reading with no writer yet reports nothing until a writer writes
    // (POLLIN) or opens and closes (POLLHUP). Writers open the path, so a FIFO that no longer
    // sits there would never hear from one again: it is given up for a new one at the path.
    ssize_t n = -1;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, kPathCheckMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (ready == 0) {
            if (!pathNamesFifo(path, fd)) {
                ::close(fd);
                fd = openFifo(path, created, result.refusal);
                if (fd < 0) {
                    return result;
                }
            }
            continue;
        }
        if (wakeFd >= 0 && (fds[1].revents & POLLIN) != 0) {
            closeFifo(path, fd, created);
            result.status = PipeRead::Status::Woken;
            return result;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            break;
        }
    }
    if (n > 0 && !created) {
        awaitWriterClose(fd, wakeFd);
    }
    closeFifo(path, fd, created);
    result.status = PipeRead::Status::Message;
    result.message = messageFromBytes(buffer, n > 0 ? std::min(std::size_t(n), kBufferSize) : 0);
    return result;
}

QString ReadPipeOperation::messageFromBytes(const char* bytes, std::size_t size) {
    const std::size_t length = ::strnlen(bytes, size);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString message = decoder(QByteArrayView(bytes, qsizetype(length)));
    if (decoder.hasError()) {
        return {};
    }
    return message;
}

}  // namespace orv
