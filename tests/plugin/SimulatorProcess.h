#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orv {

// Runs the messaging-client simulator as a child process for one test: starts it, waits for
// "ready", and on stop sends SIGTERM and collects the requests it reported.
class SimulatorProcess {
  public:
    explicit SimulatorProcess(const std::vector<std::string>& args);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    bool ready() const { return ready_; }
    const std::string& output() const { return output_; }

    // Stops the simulator; returns the message numbers of the requests it read, in order.
    std::vector<int> stop();

  private:
    bool readUntil(const std::string& marker, int timeoutMs);

    pid_t pid_ = -1;
    int outFd_ = -1;
    bool ready_ = false;
    std::string output_;
};

}  // namespace orv
