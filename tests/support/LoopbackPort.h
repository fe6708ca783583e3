#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orv::test {

// A TCP socket bound to an unused port of 127.0.0.1, listening with `backlog` when that is
// positive; sets `port`. -1 when any step fails.
inline int loopbackSocket(int backlog, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (backlog > 0 && ::listen(fd, backlog) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

// A port of 127.0.0.1 on which nothing listens (until another process takes it); -1 when none
// could be had.
inline int freePort() {
    int port = -1;
    const int fd = loopbackSocket(0, port);
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

}  // namespace orv::test
