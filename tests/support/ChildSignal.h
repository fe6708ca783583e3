#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <csignal>

namespace orv::test {

// Sends `signal` to `pid` only when it is a child of this process that has not ended: never to
// pid 0 or below (the process group, or every process), never to a process that is not ours. A
// child that ended but was not waited for keeps its pid, so the check cannot meet a reused pid.
// True when the signal was sent.
inline bool signalChild(pid_t pid, int signal) {
    if (pid <= 0) {
        return false;
    }
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) {
        return false;  // not our child, or it has ended already
    }
    return ::kill(pid, signal) == 0;
}

}  // namespace orv::test
