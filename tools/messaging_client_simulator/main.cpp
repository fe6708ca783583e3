// orv_messaging_client_simulator: serves the login-data message port for development and tests.
// Prints "ready" once it serves, "request <number>" per request, and stops on SIGTERM or SIGINT.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/messaging_client_simulator/MessagingClientSimulator.h"

namespace {

int stopPipe[2] = {-1, -1};

// Runs in signal context, so it does no more than an async-signal-safe write; the byte makes the
// pipe readable, which is what ends run().
void onStop(int /*signal*/) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(stopPipe[1], &byte, 1);
}

const char* const kUsage =
    "usage: orv_messaging_client_simulator [--socket PATH] [--value N=TEXT]... "
    "[--value-hex N=HEX]...\n"
    "         [--stall-ms MS] [--no-accept] [--refuse] "
    "[--malformed short-body|short-header|no-reply|oversize] [--uid UID]\n";

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = orv::MessagingSimulatorOptions::parse(
        std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // The pipe must exist before the handlers are installed, because onStop writes to it.
    if (pipe2(stopPipe, O_CLOEXEC) != 0) {
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = &onStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Without this, writing to a client that has already closed its end would kill the process
    // instead of failing the write.
    signal(SIGPIPE, SIG_IGN);

    orv::MessagingClientSimulator simulator(*options);
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("ready %s\n", simulator.socketPath().c_str());
    // Standard output is fully buffered when it goes to a pipe, so a test waiting for "ready"
    // would not see it without the flush.
    std::fflush(stdout);
    simulator.run(stopPipe[0]);
    return 0;
}
