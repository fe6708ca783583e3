#pragma once

#include <string>
#include <vector>

#include "tools/messaging_client_simulator/MessagingSimulatorOptions.h"

namespace orv {

// Serves the login-data message port with configured values, one request per connection, and
// misbehaves on request (stalls, refuses, never accepts, malformed replies). Prints
// "request <number>" on standard output for every request it reads.
class MessagingClientSimulator {
  public:
    explicit MessagingClientSimulator(MessagingSimulatorOptions options);
    ~MessagingClientSimulator();
    MessagingClientSimulator(const MessagingClientSimulator&) = delete;
    MessagingClientSimulator& operator=(const MessagingClientSimulator&) = delete;

    // Creates the socket; false with a message on failure.
    bool start(std::string* error);
    // Serves until stopFd becomes readable.
    void run(int stopFd);
    const std::string& socketPath() const { return socketPath_; }

  private:
    void serve(int connection, int stopFd);
    void reply(int connection, const std::string& bytes);

    MessagingSimulatorOptions options_;
    std::string socketPath_;
    int listener_ = -1;
    bool created_ = false;
    std::vector<int> fillers_;
};

}  // namespace orv
