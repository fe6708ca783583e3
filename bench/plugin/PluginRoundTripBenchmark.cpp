// orv_bench_plugin: one GetUin call through NPP_Invoke (origin check, message port, reply
// decoding, result hand-over) against a bare round trip of the same bytes over a Unix socket.
// Both talk to the same in-process server. Prints the ratio of the median latencies.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "plugin/AllowedOrigins.h"
#include "plugin/MessagePortPath.h"
#include "tools/npapi_test_host/NpapiTestHost.h"

namespace {

// Times the same request and reply two ways, through the loaded plug-in and with plain socket
// calls, and prints the first median divided by the second. main fixes the socket path, starts the
// server thread on it and runs both benchmarks, while the reporter keeps the medians that main
// divides. The server has to listen before the first iteration and stop before its directory is
// removed. The reply is a four-byte big-endian length, 9, then nine digits; the explicit count of
// 4 keeps the zero bytes at which a C string would end.
const std::string kReply = std::string("\0\0\0\x09", 4) + "123456789";

// The path has to fit in sun_path with a byte to spare: the zeroed structure supplies the
// terminator after the copied bytes.
sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

// A stream socket may hand over fewer bytes than asked for, so this loops until size reaches zero.
// End of stream and a read error both give false, with data possibly part filled.
bool readExactly(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t got = read(fd, data, size);
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Answers every request with the same nine-digit account number.
class PortServer {
  public:
    explicit PortServer(const std::string& path) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path);
        if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 64) != 0) {
            std::fprintf(stderr, "cannot serve %s\n", path.c_str());
            std::exit(1);
        }
        // Started last, when the socket already listens: a client that connects before the first
        // accept waits in the backlog instead of being refused.
        thread_ = std::thread([this] { run(); });
    }
    ~PortServer() {
        // The flag is set before shutdown wakes the blocked accept, so the thread sees it and
        // leaves its loop. The descriptor is closed only after the join, when the thread no longer
        // uses it.
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }

  private:
    void run() {
        while (!stopping_) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) {
                continue;
            }
            char request[8];
            if (readExactly(connection, request, sizeof request)) {
                // MSG_NOSIGNAL turns a client that has already gone into an error return; a
                // SIGPIPE would end the whole benchmark.
                [[maybe_unused]] const ssize_t sent =
                    send(connection, kReply.data(), kReply.size(), MSG_NOSIGNAL);
            }
            close(connection);
        }
    }

    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

std::string portPath;

void BM_GetUinThroughInvoke(benchmark::State& state) {
    orv::NpapiTestHost::Options options;
    // front() needs at least one entry, which main checks before it runs the benchmarks.
    options.pageUrl = orv::AllowedOrigins::configured().entries().front() + "/login.html";
    orv::NpapiTestHost host(options);
    std::string error;
    if (!host.load(ORV_PLUGIN_FILE, &error) || host.initialize() != NPERR_NO_ERROR ||
        host.newInstance() != NPERR_NO_ERROR) {
        state.SkipWithError("the plug-in did not load");
        return;
    }
    NPObject* object = host.scriptableObject();
    // Loading the plug-in and creating the instance stay outside this loop, so only the calls are
    // timed.
    for (auto _ : state) {
        const auto value = host.invoke(object, "GetUin");
        if (value.text.size() != 9) {
            state.SkipWithError("GetUin gave no account number");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    host.releaseObject(object);
}

void BM_BareSocketRoundTrip(benchmark::State& state) {
    const sockaddr_un address = addressOf(portPath);
    const char request[8] = {0, 0, 0, 103, 0, 0, 0, 0};
    char reply[13];
    for (auto _ : state) {
        // A new connection for each iteration, since the server closes its end after one reply.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            send(fd, request, sizeof request, MSG_NOSIGNAL) != sizeof request ||
            !readExactly(fd, reply, sizeof reply)) {
            close(fd);
            state.SkipWithError("round trip failed");
            break;
        }
        close(fd);
        benchmark::DoNotOptimize(reply);
    }
}

BENCHMARK(BM_GetUinThroughInvoke)->MinTime(0.2)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareSocketRoundTrip)->MinTime(0.2)->Repetitions(9)->ReportAggregatesOnly(true);

// Keeps the median real time per iteration of each benchmark while printing as usual.
class MedianReporter : public benchmark::ConsoleReporter {
  public:
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median") {
                // Keyed by the bare function name, because the full run name also carries the
                // minimum time and repetition settings and would not match main's lookups.
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    if (orv::AllowedOrigins::configured().entries().empty()) {
        std::fprintf(stderr, "no allowed origin configured\n");
        return 1;
    }
    char pattern[] = "/tmp/orv-bench-plugin-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    // Set before the path is asked for and before the plug-in is loaded, so that both run with the
    // fresh directory in their environment.
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    portPath = orv::MessagePortPath::current();

    int status = 0;
    {
        PortServer server(portPath);
        benchmark::Initialize(&argc, argv);
        MedianReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        // A benchmark that was skipped or filtered out has no entry, and operator[] then gives 0,
        // which leads to the "unavailable" branch and exit status 1.
        const double invoke = reporter.medians["BM_GetUinThroughInvoke"];
        const double bare = reporter.medians["BM_BareSocketRoundTrip"];
        if (invoke > 0 && bare > 0) {
            std::printf("ratio GetUin/bare-socket (median latency): %.2f\n", invoke / bare);
        } else {
            std::printf("ratio GetUin/bare-socket (median latency): unavailable\n");
            status = 1;
        }
    }
    std::filesystem::remove_all(pattern);
    return status;
}
