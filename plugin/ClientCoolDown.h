#pragma once

#include <chrono>
#include <string>

namespace orv {

// Keeps a messaging client that takes requests but never answers from holding the browser, one
// time-out per call: after a request to a port timed out, requests to that port are skipped until
// the cool-down has passed, and the next one then asks again. Another port is asked at once.
class ClientCoolDown {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kDuration{10};

    explicit ClientCoolDown(Clock::duration duration = kDuration);

    bool mayAsk(const std::string& port, Clock::time_point now) const;
    // A request to `port` that ended at `now` timed out: the cool-down starts.
    void timedOut(const std::string& port, Clock::time_point now);

  private:
    Clock::duration duration_;
    std::string port_;
    Clock::time_point until_{};
};

}  // namespace orv
