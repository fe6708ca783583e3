/*
 * Remembers only the port that timed out last, so a time-out on another port ends the first one's
 * wait.
 */
#include "plugin/ClientCoolDown.h"

namespace orv {

ClientCoolDown::ClientCoolDown(Clock::duration duration) : duration_(duration) {}

bool ClientCoolDown::mayAsk(const std::string& port, Clock::time_point now) const {
    return port != port_ || now >= until_;
}

void ClientCoolDown::timedOut(const std::string& port, Clock::time_point now) {
    port_ = port;
    until_ = now + duration_;
}

}  // namespace orv
