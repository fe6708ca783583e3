#pragma once

#include "tools/package_signer/PackageSigner.h"
#include "tools/update_service_simulator/CheckReplyBuilder.h"
#include "tools/update_service_simulator/SimulatorOptions.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace orv::sim {

// A loopback HTTP stand-in for the update service: answers the version check (POST to any path)
// and serves package files under /packages/.
class UpdateServiceSimulator {
  public:
    explicit UpdateServiceSimulator(SimulatorOptions options);
    ~UpdateServiceSimulator();
    UpdateServiceSimulator(const UpdateServiceSimulator&) = delete;
    UpdateServiceSimulator& operator=(const UpdateServiceSimulator&) = delete;

    // Binds 127.0.0.1 and prepares the routes. False with `error` set on failure.
    bool start(std::string& error);
    int port() const { return port_; }
    // Serves until stop(), at once when stop() came first. Returns false when serving failed.
    bool run();
    // Safe from any thread; wakes stalled check replies.
    void stop();

  private:
    bool preparePackage(std::string& error);
    bool prepareReply(std::string& error);
    bool signReply(CheckReplyBuilder& reply, std::string& error) const;
    void answerCheck(const httplib::Request& request, httplib::Response& response);
    // Sets the X-Orv-Proof header of the reply to `request`, as the options ask.
    void proveReply(const httplib::Request& request, httplib::Response& response);
    void recordRequest(const httplib::Request& request);

    SimulatorOptions options_;
    httplib::Server server_;
    int port_ = 0;
    std::string replyBody_;
    std::string replyContentType_;
    std::string servedDir_;
    std::string createdLink_;
    std::string createdDir_;
    std::optional<PackageSigner> replySigner_;

    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::string previousNonce_;         // guarded by mutex_
    std::atomic<bool> serving_{false};  // within run()
};

}  // namespace orv::sim
