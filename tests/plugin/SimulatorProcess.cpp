/*
 * Spawns the simulator with its standard output joined to a pipe and gathers what it prints in
 * output_. The constructor waits up to ten seconds for "ready". stop() signals the child, reads
 * the pipe to its end, reaps the child and parses the gathered text. Both waits go through
 * readUntil, so requests that arrive along with "ready" are still there for stop() to find.
 */
#include "tests/plugin/SimulatorProcess.h"

#include "tests/support/ChildSignal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

extern char** environ;

namespace orv {

SimulatorProcess::SimulatorProcess(const std::vector<std::string>& args) {
    int fds[2];
    // On failure pid_ and outFd_ stay -1, so ready() is false and the destructor has nothing to
    // stop or close.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    // The output is read when the simulator stops; room for a line per request of long runs
    // keeps it from blocking on a full pipe meanwhile.
    fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
    std::vector<std::string> all{ORV_MESSAGING_SIMULATOR};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end open, read() could never report end of output.
    close(fds[1]);
    outFd_ = fds[0];
    if (spawned != 0) {
        pid_ = -1;
        return;
    }
    ready_ = readUntil("ready", 10000);
}

SimulatorProcess::~SimulatorProcess() {
    stop();
    if (outFd_ >= 0) {
        close(outFd_);
    }
}

bool SimulatorProcess::readUntil(const std::string& marker, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // find("") succeeds at once, so an empty marker is tested first and means reading until end of
    // output or the deadline.
    while (marker.empty() || output_.find(marker) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            return false;
        }
        pollfd entry{outFd_, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t got = read(outFd_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;  // end of output
        }
        output_.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

std::vector<int> SimulatorProcess::stop() {
    if (pid_ > 0) {
        test::signalChild(pid_, SIGTERM);
        readUntil("", 10000);              // until end of output, which comes at exit
        test::signalChild(pid_, SIGKILL);  // ends a stuck one
        int status = 0;
        waitpid(pid_, &status, 0);
        // A second stop() skips the signals and parses the same output again.
        pid_ = -1;
    }
    std::vector<int> requests;
    std::istringstream lines(output_);
    std::string word;
    while (lines >> word) {
        int number = 0;
        // For "request 7" this stores 7.
        if (word == "request" && lines >> number) {
            requests.push_back(number);
        }
    }
    return requests;
}

}  // namespace orv
