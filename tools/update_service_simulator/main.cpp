// Update-service simulator: a loopback stand-in for the update service (see README.md).
#include "tools/update_service_simulator/SimulatorOptions.h"
#include "tools/update_service_simulator/UpdateServiceSimulator.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace {

// The number goes into a sibling ".tmp" file that is then renamed onto the real name, so a program
// waiting for the port file never reads a half-written number. When writing or flushing fails, the
// real name is left untouched.
bool writePortFile(const std::string& path, int port) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << port << '\n';
        if (!out.flush()) {
            return false;
        }
    }
    // The inner block has closed the stream by now, so the complete file is what gets renamed.
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options =
        orv::sim::SimulatorOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << error << '\n' << orv::sim::SimulatorOptions::usage();
        return 2;
    }

    // SIGTERM and SIGINT are taken by one thread; every other thread keeps them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked before the simulator exists, because new threads inherit the mask. A thread started
    // earlier could take the signal with its default action and end the process without stop().
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A client that hangs up during a reply then causes a failed write rather than ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    orv::sim::UpdateServiceSimulator simulator(*options);
    if (!simulator.start(error)) {
        std::cerr << error << '\n';
        return 1;
    }
    std::cout << "port " << simulator.port() << std::endl;
    if (!options->portFile.empty() && !writePortFile(options->portFile, simulator.port())) {
        std::cerr << "cannot write " << options->portFile << '\n';
        return 1;
    }

    // Detached because sigwait returns only on a signal, so joining would hang when run() ends by
    // itself. A signal that arrives before run() is not lost, since run() returns at once after an
    // earlier stop().
    std::thread([&simulator, signals] {
        int received = 0;
        sigwait(&signals, &received);
        simulator.stop();
    }).detach();

    return simulator.run() ? 0 : 1;
}
