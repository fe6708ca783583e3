#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orv::test {

// An in-process HTTP server on 127.0.0.1, or HTTPS with a certificate and its key (PEM files).
// Add routes to server(), then start(). Handlers that stall wait on holdUntilReleased(), which
// the destructor releases before it stops the server.
class LoopbackHttpServer {
  public:
    LoopbackHttpServer() : LoopbackHttpServer(std::make_unique<httplib::Server>(), "http") {}
    LoopbackHttpServer(const std::string& certificateFile, const std::string& keyFile)
        : LoopbackHttpServer(
              std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str()),
              "https") {}
    ~LoopbackHttpServer() {
        release();
        server_->stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    httplib::Server& server() { return *server_; }

    // Listens on an unused port; false when the server cannot (its TLS set-up failed, no port).
    bool start() {
        port_ = server_->is_valid() ? server_->bind_to_any_port("127.0.0.1") : -1;
        if (port_ <= 0) {
            return false;
        }
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() is a no-op before the server runs; wait for it so that it cannot be missed.
        while (!server_->is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    int port() const { return port_; }
    std::string url(const std::string& path = "") const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }

    void holdUntilReleased() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return released_; });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }

  private:
    LoopbackHttpServer(std::unique_ptr<httplib::Server> server, const char* scheme)
        : server_(std::move(server)), scheme_(scheme) {}

    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
};

}  // namespace orv::test
