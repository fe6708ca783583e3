#pragma once

#include "tests/support/ChildSignal.h"
#include "tests/support/LoopbackPort.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orv::test {

// A loopback TCP server for replies a well-behaved server never makes. A scripted one takes one
// connection: it reads the request, writes the scripted pieces with a pause before each, then
// closes the connection, resets it, or is a child process that gets killed with the connection
// open. A silent one answers nobody: it takes every connection and holds it open, unread.
class ScriptedTcpServer {
  public:
    enum class End { Close, Reset, Kill };
    struct Piece {
        std::string bytes;
        std::chrono::milliseconds pauseBefore{0};
    };

    // A scripted server.
    ScriptedTcpServer(std::vector<Piece> pieces, End end) : pieces_(std::move(pieces)), end_(end) {
        listener_ = loopbackSocket(1, port_);
        if (listener_ >= 0) {
            thread_ = std::thread([this] { end_ == End::Kill ? serveFromChild() : serve(); });
        }
    }
    // A silent server.
    ScriptedTcpServer() {
        listener_ = loopbackSocket(64, port_);
        if (listener_ >= 0) {
            thread_ = std::thread([this] { hold(); });
        }
    }
    ~ScriptedTcpServer() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) {
            thread_.join();
        }
        for (const int connection : held_) {
            ::close(connection);
        }
        ::close(listener_);
    }
    ScriptedTcpServer(const ScriptedTcpServer&) = delete;
    ScriptedTcpServer& operator=(const ScriptedTcpServer&) = delete;

    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The connections a silent server has taken so far.
    int connections() const { return connections_; }

  private:
    // The child serves and then waits with the connection open until SIGKILL ends it.
    void serveFromChild() {
        int written[2];
        if (::pipe2(written, O_CLOEXEC) != 0) {
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(written[0]);
            serve();
            [[maybe_unused]] const ssize_t told = ::write(written[1], "w", 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(written[1]);
        char done = 0;
        if (child > 0) {
            while (::read(written[0], &done, 1) < 0 && errno == EINTR) {
            }
            signalChild(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        ::close(written[0]);
    }

    // Until the destructor shuts the listener down.
    void hold() {
        for (;;) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) {
                if (errno == EINTR || errno == ECONNABORTED) {
                    continue;
                }
                return;
            }
            held_.push_back(connection);
            ++connections_;
        }
    }

    void serve() {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            return;
        }
        readRequest(connection);
        for (const Piece& piece : pieces_) {
            std::this_thread::sleep_for(piece.pauseBefore);
            if (::send(connection, piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL) < 0) {
                break;
            }
        }
        if (end_ == End::Kill) {
            return;  // the connection stays open until the process dies
        }
        if (end_ == End::Reset) {
            const linger abort{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
        ::close(connection);
    }
    // The header block and the body its Content-Length announces, if any.
    static void readRequest(int connection) {
        std::string request;
        char buffer[4096];
        std::size_t wanted = std::string::npos;
        while (wanted == std::string::npos || request.size() < wanted) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            request.append(buffer, std::size_t(n));
            const auto headerEnd = request.find("\r\n\r\n");
            if (wanted == std::string::npos && headerEnd != std::string::npos) {
                const auto lengthAt = request.find("Content-Length: ");
                wanted = headerEnd + 4 +
                         (lengthAt < headerEnd ? std::stoul(request.substr(lengthAt + 16)) : 0);
            }
        }
    }

    std::vector<Piece> pieces_;
    End end_ = End::Close;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::vector<int> held_;  // the serving thread's until it has ended
    std::thread thread_;
};

}  // namespace orv::test
