#pragma once

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace orv::bench {

// Pauses of the machine itself while something is measured: a thread at real-time priority
// (when the system allows it) asks to wake every millisecond and records each time it woke
// late. Under a hypervisor the virtual processors are now and then not run at all; no thread of
// the program under measure can answer then, whatever it does.
class MachinePauses {
  public:
    using Clock = std::chrono::steady_clock;
    struct Interval {
        Clock::time_point from;
        Clock::time_point to;
    };

    MachinePauses() {
        pauses_.reserve(4096);
        thread_ = std::thread([this] { watch(); });
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        realTime_ = ::pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &param) == 0;
    }
    ~MachinePauses() { stop(); }
    MachinePauses(const MachinePauses&) = delete;
    MachinePauses& operator=(const MachinePauses&) = delete;

    void stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    bool realTime() const { return realTime_; }

    // How long the machine was paused within [from, to); call after stop().
    Clock::duration within(Clock::time_point from, Clock::time_point to) const {
        Clock::duration total{};
        for (const Interval& pause : pauses_) {
            const auto begin = std::max(from, pause.from);
            const auto end = std::min(to, pause.to);
            if (begin < end) {
                total += end - begin;
            }
        }
        return total;
    }

  private:
    static constexpr auto kPeriod = std::chrono::milliseconds(1);
    static constexpr auto kLate = std::chrono::milliseconds(2);

    void watch() {
        auto last = Clock::now();
        while (!stopping_) {
            std::this_thread::sleep_for(kPeriod);
            const auto now = Clock::now();
            if (now - last > kPeriod + kLate && pauses_.size() < pauses_.capacity()) {
                pauses_.push_back({last + kPeriod, now});
            }
            last = now;
        }
    }

    std::vector<Interval> pauses_;  // the watching thread's until stop()
    std::atomic<bool> stopping_{false};
    bool realTime_ = false;
    std::thread thread_;
};

}  // namespace orv::bench
