/*
 * Carries out one request and reply over a Unix stream socket, with a limit on the time it may
 * block. exchange() runs the steps in a fixed order: check the path, connect, check the peer's
 * user, send the frame, read the length, read the body. The helpers take an absolute deadline
 * rather than a duration, so retries after signals or partial transfers cannot stretch the total
 * wait. When a step fails, failedBy() looks at the same deadline to tell a time-out from an early
 * failure.
 */
#include "plugin/MessagePortClient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "plugin/MessageFrame.h"

namespace orv {

namespace {

using Clock = std::chrono::steady_clock;

// Closes the descriptor on every way out of exchange(). A negative value from a failed socket() is
// held but not closed. Copies are forbidden because two owners would close the same number twice,
// and by then it could belong to another file of the process.
class SocketHandle {
  public:
    explicit SocketHandle(int fd) : fd_(fd) {}
    ~SocketHandle() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Rounds down to whole milliseconds, so 0.9 ms left already counts as expired. The result is never
// negative, because poll() takes a negative time-out as a wait without end.
int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Blocking connect bounded by the send time-out: a Unix socket whose listener's backlog is
// full waits for room up to SO_SNDTIMEO and then fails.
bool connectBefore(int fd, const sockaddr_un& address, Clock::time_point deadline) {
    for (;;) {
        const int left = remainingMs(deadline);
        // A zero SO_SNDTIMEO means no time-out at all, so connect() must not be reached with
        // nothing left.
        if (left <= 0) {
            return false;
        }
        // 250 ms becomes 0 s and 250000 µs.
        timeval timeout{left / 1000, (left % 1000) * 1000};
        if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) {
            return false;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            return true;
        }
        // After a signal the loop tries again with a time-out computed anew from what is left.
        if (errno != EINTR) {
            return false;
        }
    }
}

// Only a socket of this user at the path itself: a link there, which anyone can plant in /tmp,
// could lead to any other socket of the user.
bool isOwnSocket(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == geteuid();
}

// Asks the kernel who is at the other end of the connection. isOwnSocket() looked at the path
// earlier, and the path may have changed before the connect.
bool peerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return false;
    }
    return credentials.uid == geteuid();
}

bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const int left = remainingMs(deadline);
        if (left <= 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, left);
        // poll() also reports errors and hang-ups this way, even if the wanted event did not
        // occur; the caller's next send() or recv() then finds out which it was.
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

bool sendAll(int fd, const uint8_t* data, size_t size, Clock::time_point deadline) {
    while (size > 0) {
        // Without MSG_NOSIGNAL a server that has closed its end would raise SIGPIPE, which by
        // default ends the whole host process. MSG_DONTWAIT turns a full buffer into EAGAIN, which
        // leaves the waiting to waitFor() and its deadline.
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            // A send may take only part of the data; the rest goes out in the next round.
            data += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            waitFor(fd, POLLOUT, deadline)) {
            continue;
        }
        return false;
    }
    return true;
}

// Reads exactly size bytes; false on end of stream, error or time-out.
bool receiveAll(int fd, uint8_t* data, size_t size, Clock::time_point deadline) {
    while (size > 0) {
        const ssize_t got = recv(fd, data, size, MSG_DONTWAIT);
        if (got > 0) {
            data += got;
            size -= static_cast<size_t>(got);
            continue;
        }
        // Since size is above 0 here, 0 bytes can only mean that the server closed the stream.
        if (got == 0) {
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLIN, deadline)) {
            continue;
        }
        return false;
    }
    return true;
}

// A step that failed once its deadline had passed waited it out; one that failed before did not.
MessagePortClient::Failure failedBy(Clock::time_point deadline, MessagePortClient::Failure early,
                                    MessagePortClient::Failure late) {
    return remainingMs(deadline) > 0 ? early : late;
}

}  // namespace

MessagePortClient::MessagePortClient(std::string socketPath, std::chrono::milliseconds sendTimeout,
                                     std::chrono::milliseconds receiveTimeout)
    : socketPath_(std::move(socketPath)),
      sendTimeout_(sendTimeout),
      receiveTimeout_(receiveTimeout) {}

const char* MessagePortClient::describe(Failure failure) {
    switch (failure) {
        case Failure::None:
            return "no failure";
        case Failure::BadPath:
            return "unusable port path";
        case Failure::NotOwnSocket:
            return "no socket of this user at the port path";
        case Failure::Connect:
            return "connection refused";
        case Failure::ForeignServer:
            return "the port is served by another user";
        case Failure::Send:
            return "request not sent";
        case Failure::Receive:
            return "reply cut off";
        case Failure::ReplyTooLong:
            return "reply too long";
        case Failure::SendTimedOut:
            return "request not taken within the send time-out";
        case Failure::ReceiveTimedOut:
            return "no reply within the receive time-out";
    }
    // Reached only for a value outside the enumeration.
    return "unknown";
}

bool MessagePortClient::timedOut(Failure failure) {
    return failure == Failure::SendTimedOut || failure == Failure::ReceiveTimedOut;
}

std::optional<std::string> MessagePortClient::request(int32_t messageId, Failure* failure) const {
    std::string reply;
    const Failure why = exchange(messageId, reply);
    // Written on success too, as None, so the caller's variable does not keep an older failure.
    if (failure != nullptr) {
        *failure = why;
    }
    // The failure decides, not the text: a reply of length 0 comes back as an empty string, which
    // is a value.
    if (why != Failure::None) {
        return std::nullopt;
    }
    return reply;
}

MessagePortClient::Failure MessagePortClient::exchange(int32_t messageId,
                                                       std::string& reply) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for a closing NUL: with the 108 bytes of sun_path on Linux, 107 fit and
    // 108 are refused. A NUL inside would make the kernel see a shorter path than the one checked.
    if (socketPath_.empty() || socketPath_.size() >= sizeof address.sun_path ||
        socketPath_.find('\0') != std::string::npos) {
        return Failure::BadPath;
    }
    // Copies no terminator; the zeroed address supplies it.
    std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());
    if (!isOwnSocket(socketPath_)) {
        return Failure::NotOwnSocket;
    }

    const SocketHandle socketFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socketFd.get() < 0) {
        return Failure::Connect;
    }
    const int fd = socketFd.get();

    // One deadline covers both connecting and sending: if connecting takes 700 of 1000 ms, 300 ms
    // are left for the frame.
    const auto sendDeadline = Clock::now() + sendTimeout_;
    if (!connectBefore(fd, address, sendDeadline)) {
        return failedBy(sendDeadline, Failure::Connect, Failure::SendTimedOut);
    }
    // Must come before sendAll(), so that another user's server never receives the request.
    if (!peerIsSameUser(fd)) {
        return Failure::ForeignServer;
    }
    const auto frame = MessageFrame::encodeRequest(messageId);
    if (!sendAll(fd, frame.data(), frame.size(), sendDeadline)) {
        return failedBy(sendDeadline, Failure::Send, Failure::SendTimedOut);
    }

    // Header and body share this deadline, so a server that trickles bytes cannot extend it.
    const auto receiveDeadline = Clock::now() + receiveTimeout_;
    std::array<uint8_t, 4> header{};
    if (!receiveAll(fd, header.data(), header.size(), receiveDeadline)) {
        return failedBy(receiveDeadline, Failure::Receive, Failure::ReceiveTimedOut);
    }
    const uint32_t length = MessageFrame::decodeLength(header);
    // Checked before the buffer is made, because the length is the server's claim: 1048576 is
    // accepted, 1048577 is not.
    if (length > MessageFrame::kMaxReplyLength) {
        return Failure::ReplyTooLong;
    }
    // The string gets its full size first, since receiveAll() writes straight into it. If the body
    // breaks off, request() drops the partly filled string.
    reply.assign(length, '\0');
    if (!receiveAll(fd, reinterpret_cast<uint8_t*>(reply.data()), reply.size(), receiveDeadline)) {
        return failedBy(receiveDeadline, Failure::Receive, Failure::ReceiveTimedOut);
    }
    return Failure::None;
}

}  // namespace orv
