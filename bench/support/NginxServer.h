#pragma once

#include "tests/support/ChildSignal.h"
#include "tests/support/LoopbackPort.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace orv::bench {

// An nginx of its own serving one folder on loopback: configuration, pid file, logs and
// temporary files in a folder of its own, started in the foreground as a child of this process
// (never a daemon) and stopped with it. The system's nginx, if any, is not touched.
class NginxServer {
  public:
    // Serves `root` at http://127.0.0.1:port/ with the nice value `nice`; `work` holds nginx's
    // own files. On failure port() is negative and error() says why.
    NginxServer(const std::filesystem::path& root, const std::filesystem::path& work, int nice) {
        std::filesystem::create_directories(work / "logs");
        for (int attempt = 0; attempt < 5 && port_ < 0; ++attempt) {
            const int port = orv::test::freePort();
            if (port > 0 && start(root, work, port, nice)) {
                port_ = port;
            }
        }
    }
    ~NginxServer() { stop(); }
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    int port() const { return port_; }
    const std::string& error() const { return error_; }

    void stop() {
        if (pid_ > 0) {
            orv::test::signalChild(pid_, SIGQUIT);  // graceful: the master ends its worker first
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    static bool answers(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(port));
        const bool ok =
            fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        return ok;
    }

    bool start(const std::filesystem::path& root, const std::filesystem::path& work, int port,
               int nice) {
        const std::string dir = work.string();
        const std::filesystem::path config = work / "nginx.conf";
        {
            std::ofstream out(config);
            // As root the worker would drop to "nobody", who cannot read a private folder.
            if (::geteuid() == 0) {
                out << "user root root;\n";
            }
            out << "daemon off;\nworker_processes 1;\n"
                << "pid " << dir << "/nginx.pid;\n"
                << "error_log " << dir << "/logs/error.log;\n"
                << "events { worker_connections 64; }\n"
                << "http {\n"
                << "  access_log off;\n"
                << "  client_body_temp_path " << dir << "/body;\n"
                << "  default_type application/octet-stream;\n"
                << "  sendfile on;\n  tcp_nopush on;\n"
                << "  server {\n"
                << "    listen 127.0.0.1:" << port << ";\n"
                << "    root " << root.string() << ";\n"
                << "  }\n}\n";
        }
        const std::string nicely = std::to_string(nice);
        const std::string errors = dir + "/logs/error.log";
        const std::string configPath = config.string();
        const char* argv[] = {"nice",      "-n", nicely.c_str(), "nginx", "-p",
                              dir.c_str(), "-e", errors.c_str(), "-c",    configPath.c_str(),
                              nullptr};
        pid_t pid = -1;
        if (::posix_spawnp(&pid, "nice", nullptr, nullptr, const_cast<char* const*>(argv),
                           environ) != 0) {
            error_ = "cannot start nice nginx";
            return false;
        }
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                error_ = "nginx ended at start; see " + dir + "/logs/error.log";
                return false;
            }
            if (answers(port)) {
                pid_ = pid;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        orv::test::signalChild(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        error_ = "nginx did not answer within 5 s";
        return false;
    }

    int port_ = -1;
    pid_t pid_ = -1;
    std::string error_;
};

}  // namespace orv::bench
