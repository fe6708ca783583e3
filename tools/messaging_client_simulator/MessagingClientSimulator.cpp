/*
 * Listens on a Unix stream socket and answers one request per connection: a 4-byte big-endian
 * message id, a 4-byte length and that many bytes of data. The reply is the value configured for
 * the id behind its own 4-byte length, or a deliberately broken form of it. The constructor
 * settles the path, start() binds and listens, and run() then serves connections one after another
 * until stopFd becomes readable. In the refusing and non-accepting modes the socket's state does
 * the work and run() merely waits. The destructor closes the sockets and removes the socket file
 * if this object bound it.
 */
#include "tools/messaging_client_simulator/MessagingClientSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "plugin/MessagePortPath.h"

namespace orv {

namespace {

constexpr int kRequestTimeoutMs = 2000;
// One byte above the 1 MiB that serve() accepts as a request's data length.
constexpr uint32_t kOversizeLength = 1024 * 1024 + 1;

// Waits until fd has one of events, or stopFd is readable, or timeoutMs (-1: no limit) passes.
// True only when fd is ready.
bool waitFor(int fd, short events, int stopFd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = -1;
        if (timeoutMs >= 0) {
            left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        deadline - std::chrono::steady_clock::now())
                                        .count());
            // The cast drops fractions, so 0.4 ms left counts as 0 and ends the wait. A timeout of
            // 0 therefore returns false without polling.
            if (left <= 0) {
                return false;
            }
        }
        std::array<pollfd, 2> entries{{{stopFd, POLLIN, 0}, {fd, events, 0}}};
        // A negative fd leaves only stopFd to watch, which turns the call into a sleep that can be
        // stopped; it then never returns true.
        const int count = fd < 0 ? 1 : 2;
        const int ready = poll(entries.data(), count, left);
        if (ready < 0 && errno == EINTR) {
            // The time left is computed anew from the deadline, so interruptions by signals do not
            // lengthen the wait.
            continue;
        }
        // Stopping wins even when fd is ready at the same moment.
        if (ready <= 0 || entries[0].revents != 0) {
            return false;
        }
        // A hang-up or error on fd counts as ready too; the caller's next call on it then meets
        // the condition.
        if (count == 2 && entries[1].revents != 0) {
            return true;
        }
    }
}

// Reads exactly size bytes. False when the peer closes early, on an error, on a timeout or on a
// stop; a size of 0 succeeds at once, which lets requests without data through.
bool readAll(int fd, uint8_t* data, size_t size, int stopFd) {
    while (size > 0) {
        // The timeout applies to each wait, so every chunk that arrives starts it again.
        if (!waitFor(fd, POLLIN, stopFd, kRequestTimeoutMs)) {
            return false;
        }
        const ssize_t got = recv(fd, data, size, 0);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Continues after partial sends and gives up silently on an error, since a client may leave before
// the reply ends. MSG_NOSIGNAL keeps that from raising SIGPIPE.
void writeAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
}

// Most significant byte first: 258 becomes 0, 0, 1, 2.
std::array<uint8_t, 4> bigEndian(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

uint32_t fromBigEndian(const uint8_t* bytes) {
    // Each byte is widened before the shift; as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit.
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

// The path must be shorter than sun_path, which start() checks beforehand; the zeroed structure
// supplies the terminator.
sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

}  // namespace

MessagingClientSimulator::MessagingClientSimulator(MessagingSimulatorOptions options)
    : options_(std::move(options)) {
    // An empty result is not reported here but by start().
    socketPath_ =
        options_.socketPath.empty() ? MessagePortPath::prepareCurrent() : options_.socketPath;
}

MessagingClientSimulator::~MessagingClientSimulator() {
    for (int fd : fillers_) {
        close(fd);
    }
    if (listener_ >= 0) {
        close(listener_);
    }
    if (created_) {
        unlink(socketPath_.c_str());
    }
}

bool MessagingClientSimulator::start(std::string* error) {
    if (socketPath_.empty()) {
        *error = "no private folder for the socket: neither XDG_RUNTIME_DIR nor one under /tmp";
        return false;
    }
    // Equality is refused as well, to leave room for the terminating zero: with a sun_path of 108
    // bytes, 107 characters fit.
    if (socketPath_.size() >= sizeof(sockaddr_un::sun_path)) {
        *error = "socket path too long: " + socketPath_;
        return false;
    }
    // Replace a stale socket of an earlier run, but never any other kind of file.
    struct stat existing {};
    // lstat() judges a symbolic link itself, not its target, so a link counts as "not a socket"
    // and is left alone.
    if (lstat(socketPath_.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            *error = socketPath_ + " exists and is not a socket";
            return false;
        }
        unlink(socketPath_.c_str());
    }
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(socketPath_);
    if (listener_ < 0 ||
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *error = "cannot bind " + socketPath_ + ": " + std::strerror(errno);
        return false;
    }
    // Set as soon as the file exists, so that the destructor removes it even if a later step
    // fails.
    created_ = true;
    // Comes between bind() and listen(): the file is created as the original user, while on Linux
    // clients see as peer credentials those in effect at listen().
    if (options_.runAsUid && setuid(*options_.runAsUid) != 0) {
        *error = std::string("cannot switch user: ") + std::strerror(errno);
        return false;
    }
    if (options_.refuse) {
        return true;  // bound but not listening: connections are refused
    }
    if (listen(listener_, options_.noAccept ? 0 : 16) != 0) {
        *error = std::string("cannot listen: ") + std::strerror(errno);
        return false;
    }
    if (options_.noAccept) {
        // Fill the backlog so that every further connect has to wait.
        for (int i = 0; i < 16; ++i) {
            // Non-blocking, so that the connect that finds the backlog full fails and ends the
            // loop instead of hanging. The successful ones stay open until the destructor.
            const int filler = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (filler < 0) {
                break;
            }
            if (connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                close(filler);
                break;
            }
            fillers_.push_back(filler);
        }
    }
    return true;
}

void MessagingClientSimulator::run(int stopFd) {
    if (options_.refuse || options_.noAccept) {
        waitFor(-1, 0, stopFd, -1);
        return;
    }
    while (waitFor(listener_, POLLIN, stopFd, -1)) {
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // A failed accept costs only that connection; the loop goes on.
            continue;
        }
        serve(connection, stopFd);
        close(connection);
    }
}

void MessagingClientSimulator::serve(int connection, int stopFd) {
    std::array<uint8_t, 8> request{};
    if (!readAll(connection, request.data(), request.size(), stopFd)) {
        return;
    }
    // The id is signed: the bytes FF FF FF FF give -1.
    const auto messageId = static_cast<int32_t>(fromBigEndian(request.data()));
    const uint32_t dataLength = fromBigEndian(request.data() + 4);
    // Checked before the string is allocated, so a client cannot demand more than 1 MiB; exactly 1
    // MiB still passes.
    if (dataLength > 1024 * 1024) {
        return;
    }
    std::string data(dataLength, '\0');
    if (!readAll(connection, reinterpret_cast<uint8_t*>(data.data()), data.size(), stopFd)) {
        return;
    }
    // Printed before the stall and the lookup, so delayed and unknown requests show up as well.
    std::printf("request %d\n", messageId);
    std::fflush(stdout);

    if (options_.stallMs > 0 && !waitFor(-1, 0, stopFd, options_.stallMs)) {
        // The stall ran out (or the simulator is stopping): go on only if not stopping.
        pollfd stop{stopFd, POLLIN, 0};
        // waitFor() returns false for both a timeout and a stop; this poll without waiting tells
        // them apart.
        if (poll(&stop, 1, 0) > 0) {
            return;
        }
    }
    const auto value = options_.values.find(messageId);
    if (value == options_.values.end()) {
        return;  // unknown message: no reply
    }
    reply(connection, value->second);
}

void MessagingClientSimulator::reply(int connection, const std::string& bytes) {
    using Malformed = MessagingSimulatorOptions::Malformed;
    switch (options_.malformed) {
        case Malformed::None: {
            const auto header = bigEndian(static_cast<uint32_t>(bytes.size()));
            writeAll(connection, header.data(), header.size());
            writeAll(connection, bytes.data(), bytes.size());
            return;
        }
        case Malformed::ShortBody: {
            // Announces ten bytes more than follow: a 5-byte value is sent under a length of 15,
            // then run() closes the connection.
            const auto header = bigEndian(static_cast<uint32_t>(bytes.size() + 10));
            writeAll(connection, header.data(), header.size());
            writeAll(connection, bytes.data(), bytes.size());
            return;
        }
        case Malformed::ShortHeader: {
            const auto header = bigEndian(static_cast<uint32_t>(bytes.size()));
            // Half of the 4-byte length, then the connection closes.
            writeAll(connection, header.data(), 2);
            return;
        }
        case Malformed::NoReply:
            return;
        case Malformed::Oversize: {
            // The announced length is over the limit whatever the value's size; only the value's
            // own bytes follow.
            const auto header = bigEndian(kOversizeLength);
            writeAll(connection, header.data(), header.size());
            writeAll(connection, bytes.data(), bytes.size());
            return;
        }
    }
}

}  // namespace orv
