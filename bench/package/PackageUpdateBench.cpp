// Side-by-side figures for the package path, on one package served over loopback:
//   the whole update in the window (press of Download to the success state: transfer, digest,
//   verdict, move into the download folder) against `curl -o`, `openssl dgst -sha256`, and
//   both of them in a row; the longest stall of the window's main loop during that update,
//   also with the machine's own pauses taken out (a real-time thread that could not run either);
//   a download resumed at half way against a full restart (bytes sent by the server, time).
// Usage: orv_bench_package [--size BYTES] [--only window|operation]
//   --size: the package size (default 1 GiB, or ORV_BENCH_PACKAGE_SIZE);
//   --only: runs just the whole update or just the download operation, four times in a row.

#include "bench/support/BenchPackage.h"
#include "bench/support/MachinePauses.h"
#include "tools/update_service_simulator/FileDigest.h"
#include "tools/update_service_simulator/PackageRoutes.h"
#include "updater/services/OperationQueue.h"
#include "updater/services/OrvVersionUpdateOperation.h"
#include "updater/shell/UpdateWindow.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The best of four: the first run after the package was written pays for fresh page-cache pages.
constexpr int kRounds = 4;
constexpr int kTickMs = 5;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Stands in for the pipe listener and the version check: returns at once and reports nothing,
// so only the download under measure runs.
class InertOperation : public orv::Operation {
  public:
    void main() override {}
};

// User and system CPU seconds used so far by this process (the loopback server runs here too)
// and by its finished children.
double cpuSeconds() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        total += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// A package-sized scratch file, for readying page-cache memory before each timed run.
struct Scratch {
    fs::path path;
    std::uint64_t size = 0;
} gScratch;

// Under a hypervisor that takes back the guest's free memory (free page reporting), the first
// write into pages freed a while ago faults into the host and costs several times the copy.
// Every timed run writes a package-sized file, so each one starts right after writing and
// deleting a scratch file of that size: all of them then write into memory the host still backs.
void readyPageCache() {
    orv::bench::makePackage(gScratch.path, gScratch.size);
    fs::remove(gScratch.path);  // dropped before any write-back
    ::sync();
}

struct Timed {
    double wall = -1;  // negative when the command failed
    double cpu = 0;
};

Timed timed(const std::string& command) {
    readyPageCache();
    const double cpu = cpuSeconds();
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double wall = seconds(Clock::now() - start);
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return {ok ? wall : -1.0, cpuSeconds() - cpu};
}

orv::OrvVersionUpdateOperation::Settings settingsFor(const orv::VersionInfo& record,
                                                     const fs::path& work) {
    orv::OrvVersionUpdateOperation::Settings settings;
    settings.verdict = orv::PackageVerdict(record.size(), record.hash());
    settings.downloadFolder = (work / "Downloads").string();
    settings.cacheFolder = (work / "cache").string();
    return settings;
}

// CPU seconds used so far by the calling thread.
double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Stall {
    double ms = 0;
    double at = 0;        // seconds after the press
    double pausedMs = 0;  // how long the machine itself was paused within it
    double beyondPausesMs() const { return ms - pausedMs; }
};

// The longest stalls seen: as measured, and once the machine's own pauses are taken out.
struct LongestStalls {
    Stall measured;
    Stall beyondPauses;
    void add(const Stall& stall) {
        if (stall.ms > measured.ms) {
            measured = stall;
        }
        if (stall.beyondPausesMs() > beyondPauses.beyondPausesMs()) {
            beyondPauses = stall;
        }
    }
};

std::string describe(const Stall& stall) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%.1f ms (%.3f s after the press; the machine itself paused %.1f ms of it)",
                  stall.ms, stall.at, stall.pausedMs);
    return text;
}

struct WindowRun {
    double wall = -1;
    double cpu = 0;
    double mainThreadCpu = 0;
    LongestStalls stalls;  // of the main loop
    bool realTimeProbe = false;
    bool ok = false;
};

// From the press of Download to the success state, with a timer measuring how long the main
// loop goes without turning.
WindowRun wholeUpdate(const orv::VersionInfo& record, const fs::path& work) {
    auto environment = orv::OrvAboutWindowController::Environment::system();
    environment.makeCheckOperation = [](QObject*, const std::string&) {
        return std::make_unique<InertOperation>();
    };
    environment.makePipeListener = [](QObject*) { return std::make_unique<InertOperation>(); };
    environment.makeDownloadOperation = [work](QObject* observer, const orv::VersionInfo& r) {
        return std::make_unique<orv::OrvVersionUpdateOperation>(observer, r.versionURL(),
                                                                settingsFor(r, work));
    };
    // Asked once the verdict has come, just before the success state is shown: the run ends as
    // soon as the window has shown it.
    QEventLoop loop;
    environment.isBrowserRunning = [&loop] {
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        return false;
    };
    environment.storedVersion = [] { return QString("2.1.1620.400"); };
    WindowRun run;
    {
        orv::UpdateWindow window(environment);
        window.show();
        orv::OrvAboutWindowController& controller = window.controller();
        controller.finishCheck(record);
        // The window is on screen, painted once, before the user can press Download.
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();

        // Every time the main loop came back later than the ticker asked.
        std::vector<orv::bench::MachinePauses::Interval> gaps;
        gaps.reserve(4096);
        Clock::time_point last;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        const auto tick = [&] {
            const auto now = Clock::now();
            if (now - last > std::chrono::milliseconds(kTickMs + 1) && gaps.size() < 4096) {
                gaps.push_back({last, now});
            }
            last = now;
        };
        QObject::connect(&ticker, &QTimer::timeout, tick);
        readyPageCache();
        orv::bench::MachinePauses pauses;
        const double cpu = cpuSeconds();
        const double mainCpu = threadCpuSeconds();
        const auto start = Clock::now();
        last = start;
        ticker.start(kTickMs);
        // A real event loop: it sleeps until an event comes, as the application's does. A
        // failure ends it too.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (controller.updateState() != orv::StartDownload) {
                loop.quit();
            }
        });
        watch.start(20);
        window.installButton()->click();
        loop.exec();
        run.wall = seconds(Clock::now() - start);
        run.cpu = cpuSeconds() - cpu;
        run.mainThreadCpu = threadCpuSeconds() - mainCpu;
        tick();
        pauses.stop();
        run.realTimeProbe = pauses.realTime();
        const auto ms = [](Clock::duration d) {
            return std::chrono::duration<double, std::milli>(d).count();
        };
        for (const auto& gap : gaps) {
            Stall stall;
            stall.ms = ms(gap.to - gap.from) - kTickMs;
            stall.at = seconds(gap.to - start);
            stall.pausedMs = std::min(stall.ms, ms(pauses.within(gap.from, gap.to)));
            run.stalls.add(stall);
        }
        run.ok = controller.updateState() == orv::DownloadSuccessAppNotRunning;
    }
    fs::remove_all(work);
    return run;
}

struct OperationRun {
    double wall = -1;
    double cpu = 0;
    std::uint64_t bytesSent = 0;
    bool ok = false;
};

class Outcome : public QObject {
    Q_OBJECT
  public:
    bool ok = false;
    int last = 0;
    QEventLoop* loop = nullptr;
  public slots:
    // Takes the progress reports as the controller would, so the operation runs as in the window.
    void refreshUpdate(int value) { last = value; }
    void finishDownload(bool success) {
        ok = success;
        loop->quit();
    }
};

OperationRun download(const std::string& url, const orv::VersionInfo& record, const fs::path& work,
                      orv::sim::PackageTraffic& traffic) {
    Outcome outcome;
    QEventLoop loop;
    outcome.loop = &loop;
    traffic.bodyBytes = 0;
    readyPageCache();
    const double cpu = cpuSeconds();
    const auto start = Clock::now();
    {
        orv::OperationQueue queue;
        queue.addOperation(std::make_unique<orv::OrvVersionUpdateOperation>(
            &outcome, url, settingsFor(record, work)));
        loop.exec();
    }
    const double wall = seconds(Clock::now() - start);
    return {wall, cpuSeconds() - cpu, traffic.bodyBytes.load(), outcome.ok};
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t size = 1ULL << 30;
    if (const char* env = std::getenv("ORV_BENCH_PACKAGE_SIZE")) {
        size = std::strtoull(env, nullptr, 10);
    }
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--size") {
            size = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (std::string(argv[i]) == "--only") {
            only = argv[i + 1];
        }
    }
    if (size < 2 || !(only.empty() || only == "window" || only == "operation")) {
        std::fprintf(stderr, "usage: orv_bench_package [--size BYTES] [--only window|operation]\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("no_proxy", "127.0.0.1", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    std::string pattern = (fs::temp_directory_path() / "orv-bench-package-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const fs::path packages = dir / "packages";
    fs::create_directories(packages);
    const fs::path package = packages / "OrvBrowser.pkg";
    orv::bench::makePackage(package, size);
    gScratch = {dir / "scratch.bin", size};
    const auto digest = orv::sim::FileDigest::sha256(package.string());

    orv::sim::PackageTraffic traffic;
    httplib::Server server;
    orv::sim::addPackageRoutes(server, packages.string(), &traffic);
    const int port = server.bind_to_any_port("127.0.0.1");
    // The updater's workers run at a background priority; the server (standing for another
    // machine, its threads start from this one) and the reference tools get the same, so that
    // every side has the same share of the cores.
    const std::string background =
        "nice -n " + std::to_string(orv::OperationQueue::kBackgroundNice);
    std::thread listener([&] {
        ::setpriority(PRIO_PROCESS, ::gettid(), orv::OperationQueue::kBackgroundNice);
        server.listen_after_bind();
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/packages/OrvBrowser.pkg";

    orv::VersionInfo record;
    record.setHasNewVersion(true);
    record.setVersion("2.2.1700.400");
    record.setVersionURL(url);
    record.setSize(size);
    record.setHash(digest ? digest->sha256 : std::string());

    const std::string curlCommand =
        background + " curl -s -f -o " + (dir / "curl.bin").string() + " '" + url + "'";
    const std::string opensslCommand =
        background + " openssl dgst -sha256 " + package.string() + " > /dev/null";
    double ours = 1e9, curl = 1e9, openssl = 1e9, both = 1e9, mainCpu = 1e9;
    LongestStalls stalls;
    bool realTimeProbe = true;
    double oursCpu = 1e9, curlCpu = 1e9, opensslCpu = 1e9;
    bool ok = digest.has_value() && port > 0;
    const std::string bothCommand = curlCommand + " && " + background + " openssl dgst -sha256 " +
                                    (dir / "curl.bin").string() + " > /dev/null";
    // One run of a reference command: keeps its best time (and CPU time) so far.
    const auto reference = [&](const std::string& command, double& wall, double* cpu) {
        const Timed t = timed(command);
        fs::remove(dir / "curl.bin");  // what curl wrote, if it ran
        ok = ok && t.wall > 0;
        wall = std::min(wall, t.wall);
        if (cpu != nullptr) {
            *cpu = std::min(*cpu, t.cpu);
        }
    };
    // Each round starts with a different run, so that none always pays for what the one before
    // it left behind (freed blocks, dirty pages).
    const std::function<void()> runs[] = {
        [&] {
            const WindowRun run = wholeUpdate(record, dir / "work");
            ok = ok && run.ok;
            ours = std::min(ours, run.wall);
            oursCpu = std::min(oursCpu, run.cpu);
            stalls.add(run.stalls.measured);
            stalls.add(run.stalls.beyondPauses);
            realTimeProbe = realTimeProbe && run.realTimeProbe;
            mainCpu = std::min(mainCpu, run.mainThreadCpu);
        },
        [&] { reference(curlCommand, curl, &curlCpu); },
        [&] { reference(opensslCommand, openssl, &opensslCpu); },
        [&] { reference(bothCommand, both, nullptr); },
    };
    constexpr int kRuns = int(std::size(runs));
    if (!only.empty()) {
        // For profiling one side: kRounds runs in a row, each printed.
        for (int round = 0; round < kRounds; ++round) {
            if (only == "window") {
                const WindowRun run = wholeUpdate(record, dir / "work");
                std::printf(
                    "whole update %.3f s, cpu %.3f s, main-thread cpu %.3f s%s\n"
                    "  longest stall %s\n  beyond the machine's pauses %s\n",
                    run.wall, run.cpu, run.mainThreadCpu, run.ok ? "" : " FAILED",
                    describe(run.stalls.measured).c_str(),
                    describe(run.stalls.beyondPauses).c_str());
            } else {
                const OperationRun run = download(url, record, dir / "full", traffic);
                fs::remove_all(dir / "full");
                std::printf("operation %.3f s, cpu %.3f s%s\n", run.wall, run.cpu,
                            run.ok ? "" : " FAILED");
            }
        }
        server.stop();
        listener.join();
        fs::remove_all(dir);
        return 0;
    }
    for (int round = 0; round < kRounds && ok; ++round) {
        for (int i = 0; i < kRuns; ++i) {
            runs[(round + i) % kRuns]();
        }
    }

    // Resume at half way against a full restart.
    const std::string half = std::to_string(size / 2);
    const fs::path resumeWork = dir / "resume";
    const OperationRun dropped = download(url + "?drop=" + half, record, resumeWork, traffic);
    const OperationRun resumed = download(url, record, resumeWork, traffic);
    fs::remove_all(resumeWork);
    const OperationRun full = download(url, record, dir / "full", traffic);
    fs::remove_all(dir / "full");
    ok = ok && !dropped.ok && resumed.ok && full.ok;

    server.stop();
    listener.join();
    fs::remove_all(dir);

    const double slower = std::max(curl, openssl);
    std::printf("package: %llu bytes (%s)\n", static_cast<unsigned long long>(size),
                ok ? "every run complete" : "A RUN FAILED");
    std::printf(
        "whole update %.3f s, curl -o %.3f s, openssl dgst -sha256 %.3f s, both in a row "
        "%.3f s\n",
        ours, curl, openssl, both);
    std::printf("ratio update/slower of curl and openssl: %.2f\n", ours / slower);
    std::printf("ratio update/curl: %.2f\n", ours / curl);
    std::printf("ratio update/openssl: %.2f\n", ours / openssl);
    std::printf("ratio update/curl+openssl: %.2f\n", ours / both);
    // CPU time does not depend on what else the machine runs: the update's work against the
    // work of the two tools together (the loopback server's share counted on both sides).
    std::printf("cpu: update %.3f s, curl -o with its server %.3f s, openssl %.3f s\n", oursCpu,
                curlCpu, opensslCpu);
    std::printf("ratio update/curl+openssl cpu: %.2f\n", oursCpu / (curlCpu + opensslCpu));
    std::printf("load average at the end: %.2f\n", [] {
        double load = -1;
        return ::getloadavg(&load, 1) == 1 ? load : -1.0;
    }());
    std::printf("longest main-loop stall during the update: %s\n",
                describe(stalls.measured).c_str());
    // A real-time thread that could not run marks a pause of the machine (under a hypervisor,
    // the virtual processor was not run); no program could have answered then.
    if (realTimeProbe) {
        std::printf("longest main-loop stall beyond the machine's own pauses: %s\n",
                    describe(stalls.beyondPauses).c_str());
    } else {
        std::printf("machine pauses not told apart: no real-time priority for the probe\n");
    }
    std::printf("main-thread cpu during the update: %.3f s\n", mainCpu);
    std::printf(
        "resume at half way: %llu bytes sent, %.3f s (cpu %.3f s); full restart: %llu "
        "bytes, %.3f s (cpu %.3f s)\n",
        static_cast<unsigned long long>(resumed.bytesSent), resumed.wall, resumed.cpu,
        static_cast<unsigned long long>(full.bytesSent), full.wall, full.cpu);
    std::printf("ratio resume/restart bytes sent: %.2f\n",
                double(resumed.bytesSent) / double(std::max<std::uint64_t>(full.bytesSent, 1)));
    std::printf("ratio resume/restart time: %.2f\n", resumed.wall / full.wall);
    return ok ? 0 : 1;
}

#include "PackageUpdateBench.moc"
