// The whole update as a user meets it, side by side with the tools that do its two halves:
//   the press of Download to the success state in the real window (transfer, digest, verdict,
//   move into the download folder), from nginx on loopback, once with the accessibility bridge
//   off and once on with a screen reader reading the window, against `curl -o` from the same
//   server and `openssl dgst -sha256` of the package. Every party gets the same preparation
//   right before its measured start (or none), the order changes from round to round, and each
//   ratio is given as its median
//   and spread over the rounds. Beside them: the longest stall of the window's main loop, also with
//   the machine's own pauses taken out (a real-time thread that could not run either), and the
//   screen reader's longest wait for an answer; then a download resumed at half way against a
//   full restart (up to three rounds). The figures begin with whether the CPU has SHA extensions
//   and OpenSSL's own SHA-256 speed on it: without them the digest is the slowest part.
// Usage: orv_bench_package [--size BYTES] [--rounds N] [--server nginx|inprocess]
//                          [--prepare none|scratch] [--only window|bridge|operation]
//   --size: the package size (default 1 GiB, or ORV_BENCH_PACKAGE_SIZE);
//   --rounds: rounds of all parties (default 8: each order of a balanced Latin square twice);
//   --server: nginx (default) or the update-service stand-in's routes in this process;
//   --prepare: none (default: only sync), or scratch (a package-sized file written and deleted
//              right before each run starts, see warmFreeMemory);
//   --only: runs just one party each round and prints every run (for profiling).
// ORV_BENCH_WRAP, when set, is put before each window run's command, e.g. "perf record -g --".

#include "bench/support/BenchPackage.h"
#include "bench/support/CpuFigures.h"
#include "bench/support/MachinePauses.h"
#include "bench/support/NginxServer.h"
#include "bench/support/Spawn.h"
#include "bench/support/Spread.h"
#include "bench/support/VirtualDisplay.h"
#include "tests/support/ChildSignal.h"
#include "tools/update_service_simulator/FileDigest.h"
#include "tools/update_service_simulator/PackageRoutes.h"
#include "updater/services/download/OrvVersionUpdateOperation.h"
#include "updater/services/tasks/OperationQueue.h"
#include "updater/shell/NetworkOperations.h"
#include "updater/shell/UpdateWindow.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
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
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using orv::bench::spawn;

constexpr int kTickMs = 5;
constexpr int kNice = orv::OperationQueue::kBackgroundNice;
// Rounds of the resume figure at most (each drops, resumes and restarts a whole package).
constexpr int kResumeRounds = 3;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds used so far by the calling thread.
double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs `args` to its end: whether it succeeded, and its standard output.
bool capture(const std::vector<std::string>& args, const std::vector<std::string>& environment,
             std::string* output = nullptr) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t pid = spawn(args, environment, fds[1]);
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, std::size_t(n));
    }
    ::close(fds[0]);
    if (output != nullptr) {
        *output = out;
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// ---- One window run, in a process of its own (the platform and the bridge are per process) --

// Stands in for the pipe listener and the version check: returns at once and reports nothing,
// so only the download under measure runs.
class InertOperation : public orv::Operation {
  public:
    void main() override {}
};

orv::OrvVersionUpdateOperation::Settings settingsFor(const orv::VersionInfo& record,
                                                     const fs::path& work) {
    orv::OrvVersionUpdateOperation::Settings settings;
    settings.verdict = orv::PackageVerdict(record.size(), record.hash());
    settings.fileName = record.fileName();
    settings.downloadFolder = (work / "Downloads").string();
    settings.cacheFolder = (work / "cache").string();
    return settings;
}

struct Stall {
    double ms = 0;
    double at = 0;        // seconds after the press
    double pausedMs = 0;  // how long the machine itself was paused within it
    double waitedMs = 0;  // how long the main thread waited for a core within it
    double beyondPausesMs() const { return ms - pausedMs; }
    double ownMs() const { return std::max(0.0, ms - pausedMs - waitedMs); }
};

// How long the calling thread has waited for a core (runnable, other threads running) so far,
// in milliseconds; 0 where the kernel does not say.
double runQueueWaitMs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    double running = 0, waiting = 0;
    return stat >> running >> waiting ? waiting / 1e6 : 0.0;
}

// The screen reader stand-in, reading the window while it runs.
class Reader {
  public:
    Reader(const std::string& script, pid_t window) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            pid_ = spawn({"/usr/bin/python3", script, std::to_string(window)}, {}, fds[1]);
            ::close(fds[1]);
            fd_ = fds[0];
        }
    }
    ~Reader() {
        if (pid_ > 0) {
            orv::test::signalChild(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // Reads its output with the event loop turning, so that the window answers it meanwhile,
    // until it holds `until` or the reader ended.
    bool readUntil(const std::string& until, int limitMs) {
        if (fd_ < 0) {
            return false;
        }
        QEventLoop loop;
        QSocketNotifier notifier(fd_, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
            char buffer[512];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                notifier.setEnabled(false);
                loop.quit();
                return;
            }
            output_.append(buffer, std::size_t(n));
            if (output_.find(until) != std::string::npos) {
                loop.quit();
            }
        });
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        if (output_.find(until) == std::string::npos) {
            loop.exec();
        }
        return output_.find(until) != std::string::npos;
    }
    // Stops it and gives its figures line.
    std::string finish() {
        if (pid_ > 0) {
            orv::test::signalChild(pid_, SIGTERM);
            readUntil("median_ms", 10000);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        const auto at = output_.find("reader queries");
        return at == std::string::npos ? std::string("reader failed")
                                       : output_.substr(at, output_.find('\n', at) - at);
    }

  private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
};

// From the press of Download to the success state, with a timer measuring how long the main
// loop goes without turning. Prints one line "result key value ...".
int windowRun(int argc, char** argv) {
    // URL SIZE SHA256 WORKDIR [READER_SCRIPT]
    if (argc < 6) {
        return 2;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const fs::path work = argv[5];
    orv::VersionInfo record;
    record.setHasNewVersion(true);
    record.setVersion("2.2.1700.400");
    record.setVersionURL(argv[2]);
    record.setSize(std::strtoull(argv[3], nullptr, 10));
    record.setHash(argv[4]);

    auto environment =
        orv::OrvAboutWindowController::Environment::system(&orv::linkedNetworkOperations);
    environment.makeCheckOperation = [](orv::ReportTarget<orv::CheckObserver>, const std::string&) {
        return std::make_unique<InertOperation>();
    };
    environment.makePipeListener = [](orv::ReportTarget<orv::PipeObserver>) {
        return std::make_unique<InertOperation>();
    };
    environment.makeDownloadOperation = [work](orv::ReportTarget<orv::DownloadObserver> observer,
                                               const orv::VersionInfo& r) {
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
    orv::UpdateWindow window(environment);
    window.show();
    orv::OrvAboutWindowController& controller = window.controller();
    controller.finishCheck(record);
    // The window is on screen, painted once, before the user can press Download.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    std::unique_ptr<Reader> reader;
    if (argc > 6) {
        reader = std::make_unique<Reader>(argv[6], ::getpid());
        if (!reader->readUntil("ready\n", 30000)) {
            std::printf("result ok 0 %s\n", reader->finish().c_str());
            return 1;
        }
    }

    // Every time the main loop came back later than the ticker asked, and how long the thread
    // waited for a core meanwhile (behind other programs: a busy machine, not our work).
    struct Gap {
        orv::bench::MachinePauses::Interval span;
        double waitedMs;
    };
    std::vector<Gap> gaps;
    gaps.reserve(4096);
    Clock::time_point last;
    double lastWait = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    const auto tick = [&] {
        const auto now = Clock::now();
        const double wait = runQueueWaitMs();
        if (now - last > std::chrono::milliseconds(kTickMs + 1) && gaps.size() < 4096) {
            gaps.push_back({{last, now}, wait - lastWait});
        }
        last = now;
        lastWait = wait;
    };
    QObject::connect(&ticker, &QTimer::timeout, tick);
    if (const char* scratch = std::getenv("ORV_BENCH_SCRATCH")) {
        orv::bench::warmFreeMemory(scratch, record.size());
    }
    orv::bench::MachinePauses pauses;
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const double mainCpu = threadCpuSeconds();
    const auto start = Clock::now();
    last = start;
    lastWait = runQueueWaitMs();
    ticker.start(kTickMs);
    // A real event loop: it sleeps until an event comes, as the application's does. A failure
    // ends it too.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (controller.updateState() != orv::StartDownload) {
            loop.quit();
        }
    });
    watch.start(20);
    window.installButton()->click();
    loop.exec();
    const double wall = seconds(Clock::now() - start);
    const double cpuUsed = cpuSeconds(RUSAGE_SELF) - cpu;
    const double mainCpuUsed = threadCpuSeconds() - mainCpu;
    tick();
    ticker.stop();
    pauses.stop();
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    Stall measured, beyond, own;
    for (const auto& gap : gaps) {
        Stall stall;
        stall.ms = ms(gap.span.to - gap.span.from) - kTickMs;
        stall.at = seconds(gap.span.to - start);
        stall.pausedMs = std::min(stall.ms, ms(pauses.within(gap.span.from, gap.span.to)));
        stall.waitedMs = std::min(stall.ms, gap.waitedMs);
        measured = stall.ms > measured.ms ? stall : measured;
        beyond = stall.beyondPausesMs() > beyond.beyondPausesMs() ? stall : beyond;
        own = stall.ownMs() > own.ownMs() ? stall : own;
    }
    const bool ok = controller.updateState() == orv::DownloadSuccessAppNotRunning;
    std::printf(
        "result ok %d wall %.4f cpu %.4f main_cpu %.4f stall_ms %.2f stall_at %.3f "
        "stall_paused_ms %.2f beyond_ms %.2f beyond_at %.3f beyond_paused_ms %.2f "
        "beyond_waited_ms %.2f own_ms %.2f own_at %.3f realtime %d %s\n",
        ok ? 1 : 0, wall, cpuUsed, mainCpuUsed, measured.ms, measured.at, measured.pausedMs,
        beyond.beyondPausesMs(), beyond.at, beyond.pausedMs, beyond.waitedMs, own.ownMs(), own.at,
        pauses.realTime() ? 1 : 0, reader ? reader->finish().c_str() : "");
    return ok ? 0 : 1;
}

// "key value key value ..." after the word "result" (the reader's words included).
std::map<std::string, double> figures(const std::string& output) {
    std::map<std::string, double> values;
    const auto at = output.find("result ");
    if (at == std::string::npos) {
        return values;
    }
    std::istringstream line(output.substr(at + 7, output.find('\n', at) - at - 7));
    std::vector<std::string> words;
    for (std::string word; line >> word;) {
        words.push_back(word);
    }
    // A word without a number after it ("reader") only names what follows.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        char* end = nullptr;
        const double number = std::strtod(words[i + 1].c_str(), &end);
        if (end != words[i + 1].c_str()) {
            values[words[i]] = number;
            ++i;
        }
    }
    return values;
}

// ---- The download operation alone, in this process ------------------------------------------

struct OperationRun {
    double wall = -1;
    double cpu = 0;
    std::uint64_t bytesSent = 0;
    bool ok = false;
};

class Outcome : public QObject, public orv::DownloadObserver {
    Q_OBJECT
  public:
    bool ok = false;
    int last = 0;
    QEventLoop* loop = nullptr;
    void startTransfer(int) override {}
    // Takes the progress reports as the controller would, so the operation runs as in the window.
    void refreshUpdate(int value) override { last = value; }
    void finishPackage(const QString&) override {}
    void finishDownload(bool success) override {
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
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    {
        orv::OperationQueue queue;
        queue.addOperation(std::make_unique<orv::OrvVersionUpdateOperation>(
            &outcome, url, settingsFor(record, work)));
        loop.exec();
    }
    const double wall = seconds(Clock::now() - start);
    return {wall, cpuSeconds(RUSAGE_SELF) - cpu, traffic.bodyBytes.load(), outcome.ok};
}

// ---- The driver ------------------------------------------------------------------------------

// This process's environment with `changes` applied ("NAME=value" set, "NAME" removed).
std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string name = nameOf(*entry);
        if (std::none_of(changes.begin(), changes.end(),
                         [&](const std::string& c) { return nameOf(c) == name; })) {
            result.emplace_back(*entry);
        }
    }
    for (const auto& change : changes) {
        if (change.find('=') != std::string::npos) {
            result.push_back(change);
        }
    }
    return result;
}

struct Options {
    std::uint64_t size = 1ULL << 30;
    int rounds = 8;
    std::string server = "nginx";
    std::string prepare = "none";
    std::string only;
};

bool parse(int argc, char** argv, Options& options) {
    if (const char* env = std::getenv("ORV_BENCH_PACKAGE_SIZE")) {
        options.size = std::strtoull(env, nullptr, 10);
    }
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const std::string value = argv[i + 1];
        if (option == "--size") {
            options.size = std::strtoull(value.c_str(), nullptr, 10);
        } else if (option == "--rounds") {
            options.rounds = std::atoi(value.c_str());
        } else if (option == "--server" && (value == "nginx" || value == "inprocess")) {
            options.server = value;
        } else if (option == "--prepare" && (value == "none" || value == "scratch")) {
            options.prepare = value;
        } else if (option == "--only" &&
                   (value == "window" || value == "bridge" || value == "operation")) {
            options.only = value;
        } else {
            return false;
        }
    }
    return options.size >= 2 && options.rounds >= 1;
}

struct PartyRun {
    double wall = -1;  // negative when it failed
    double cpu = 0;
    std::map<std::string, double> window;  // a window run's figures
};

int drive(const Options& options, char** argv) {
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    std::string pattern = (fs::temp_directory_path() / "orv-bench-package-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const fs::path packages = dir / "packages";
    fs::create_directories(packages / "packages");
    const fs::path package = packages / "packages" / "OrvBrowser.pkg";
    orv::bench::makePackage(package, options.size);
    const auto digest = orv::sim::FileDigest::sha256(package.string());
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path readerScript = self.parent_path() / "screen_reader.py";

    // The stand-in's routes in this process, for the resume figure and --server inprocess. The
    // servers run at the updater's worker priority (standing for another machine), and so do
    // the reference tools, so that every side has the same share of the cores.
    orv::sim::PackageTraffic traffic;
    httplib::Server local;
    orv::sim::addPackageRoutes(local, (packages / "packages").string(), &traffic);
    const int localPort = local.bind_to_any_port("127.0.0.1");
    std::thread listener([&] {
        ::setpriority(PRIO_PROCESS, ::gettid(), kNice);
        local.listen_after_bind();
    });
    const std::string localUrl =
        "http://127.0.0.1:" + std::to_string(localPort) + "/packages/OrvBrowser.pkg";
    std::unique_ptr<orv::bench::NginxServer> nginx;
    std::string url = localUrl;
    if (options.server == "nginx") {
        nginx = std::make_unique<orv::bench::NginxServer>(packages, dir / "nginx", kNice);
        url = "http://127.0.0.1:" + std::to_string(nginx->port()) + "/packages/OrvBrowser.pkg";
    }
    const orv::bench::CpuFigures cpu = orv::bench::CpuFigures::measure();
    const orv::bench::VirtualDisplay display;
    bool ok = digest.has_value() && localPort > 0 && (!nginx || nginx->port() > 0) &&
              !display.name().empty();
    if (!ok) {
        std::printf("cannot start: %s\n", nginx && nginx->port() < 0 ? nginx->error().c_str()
                                          : display.name().empty()   ? "no Xvfb"
                                                                   : "no package or local server");
    }

    const std::string background = std::to_string(kNice);
    const fs::path scratch = dir / "scratch.bin";
    const auto prepare = [&] {
        if (options.prepare == "scratch") {
            orv::bench::warmFreeMemory(scratch, options.size);
        } else {
            ::sync();
        }
    };
    const auto command = [&](const std::vector<std::string>& args) {
        prepare();
        const double cpu = cpuSeconds(RUSAGE_CHILDREN);
        const auto start = Clock::now();
        std::vector<std::string> full{"nice", "-n", background};
        full.insert(full.end(), args.begin(), args.end());
        const bool done = capture(full, {});
        PartyRun run;
        run.wall = done ? seconds(Clock::now() - start) : -1;
        run.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu;
        fs::remove(dir / "curl.bin");
        return run;
    };
    const auto curl = [&] { return command({"curl", "-s", "-f", "-o", (dir / "curl.bin"), url}); };
    const auto openssl = [&] { return command({"openssl", "dgst", "-sha256", package}); };
    // A window run prepares itself right before the press of Download, after its start-up.
    const auto window = [&](bool bridge) {
        ::sync();
        std::vector<std::string> args;
        if (const char* wrap = std::getenv("ORV_BENCH_WRAP")) {
            std::istringstream words(wrap);
            for (std::string word; words >> word;) {
                args.push_back(word);
            }
        }
        const fs::path work = dir / "work";
        const fs::path runtime = work / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        args.insert(args.end(), {self.string(), "--window-run", url, std::to_string(options.size),
                                 digest ? digest->sha256 : "", work.string()});
        std::vector<std::string> changes{"QT_QPA_PLATFORM=xcb",
                                         "DISPLAY=" + display.name(),
                                         "HOME=" + work.string(),
                                         "XDG_RUNTIME_DIR=" + runtime.string(),
                                         "XDG_CONFIG_HOME=" + (work / "config").string(),
                                         options.prepare == "scratch"
                                             ? "ORV_BENCH_SCRATCH=" + scratch.string()
                                             : std::string("ORV_BENCH_SCRATCH")};
        if (bridge) {
            args.push_back(readerScript.string());
            changes.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        } else {
            // No session bus at all: no bridge, and no bus started on demand either.
            changes.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/orv-bench-bus");
            changes.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        }
        std::string out;
        const bool done = capture(args, environmentWith(changes), &out);
        fs::remove_all(work);
        PartyRun run;
        run.window = figures(out);
        if (done && run.window["ok"] == 1) {
            run.wall = run.window["wall"];
            run.cpu = run.window["cpu"];
        } else {
            std::fprintf(stderr, "window run failed: %s\n", out.c_str());
        }
        return run;
    };

    if (!options.only.empty()) {
        for (int round = 0; round < options.rounds && ok; ++round) {
            if (options.only == "operation") {
                prepare();
                orv::VersionInfo record;
                record.setSize(options.size);
                record.setHash(digest->sha256);
                const OperationRun run = download(url, record, dir / "full", traffic);
                fs::remove_all(dir / "full");
                std::printf("operation %.3f s, cpu %.3f s%s\n", run.wall, run.cpu,
                            run.ok ? "" : " FAILED");
            } else {
                const PartyRun run = window(options.only == "bridge");
                auto f = run.window;
                std::printf(
                    "whole update %.3f s, cpu %.3f s, main-thread cpu %.3f s; longest stall %.1f "
                    "ms, beyond the machine's pauses %.1f ms (%.1f ms of it waiting for a core), "
                    "its own %.1f ms; reader: %.0f queries, %.0f events, longest wait %.1f ms%s\n",
                    run.wall, run.cpu, f["main_cpu"], f["stall_ms"], f["beyond_ms"],
                    f["beyond_waited_ms"], f["own_ms"], f["queries"], f["events"], f["longest_ms"],
                    run.wall > 0 ? "" : " FAILED");
            }
            std::fflush(stdout);
        }
        local.stop();
        listener.join();
        fs::remove_all(dir);
        return ok ? 0 : 1;
    }

    // The order of each round: a balanced Latin square, so that over four rounds each party
    // starts once and follows each other party once; none always pays for what one particular
    // party left behind (a package-sized file just freed makes the next writer's pages cheap
    // under some hypervisors; dirty pages still being written back).
    constexpr std::size_t kOrders[4][4] = {{0, 1, 3, 2}, {1, 2, 0, 3}, {2, 3, 1, 0}, {3, 0, 2, 1}};
    const std::vector<std::function<PartyRun()>> parties = {
        [&] { return window(false); }, [&] { return window(true); }, curl, openssl};
    orv::bench::Spread offRatio, onRatio, offCurl, onCurl, oursOff, oursOn, curlWall, opensslWall;
    orv::bench::Spread offStall, onStall, offBeyond, onBeyond, offWaited, onWaited, offOwn, onOwn;
    orv::bench::Spread readerLongest, readerEvents, mainCpuOff, mainCpuOn;
    orv::bench::Spread cpuOff, cpuOn, cpuCurl, cpuOpenssl;
    bool realTime = true;
    for (int round = 0; round < options.rounds && ok; ++round) {
        std::vector<PartyRun> runs(parties.size());
        for (const std::size_t party : kOrders[round % 4]) {
            runs[party] = parties[party]();
        }
        ok = std::all_of(runs.begin(), runs.end(), [](const PartyRun& r) { return r.wall > 0; });
        if (!ok) {
            break;
        }
        const double slower = std::max(runs[2].wall, runs[3].wall);
        offRatio.add(runs[0].wall / slower);
        onRatio.add(runs[1].wall / slower);
        offCurl.add(runs[0].wall / runs[2].wall);
        onCurl.add(runs[1].wall / runs[2].wall);
        oursOff.add(runs[0].wall);
        oursOn.add(runs[1].wall);
        curlWall.add(runs[2].wall);
        opensslWall.add(runs[3].wall);
        cpuOff.add(runs[0].cpu);
        cpuOn.add(runs[1].cpu);
        cpuCurl.add(runs[2].cpu);
        cpuOpenssl.add(runs[3].cpu);
        offStall.add(runs[0].window["stall_ms"]);
        onStall.add(runs[1].window["stall_ms"]);
        offBeyond.add(runs[0].window["beyond_ms"]);
        onBeyond.add(runs[1].window["beyond_ms"]);
        offWaited.add(runs[0].window["beyond_waited_ms"]);
        onWaited.add(runs[1].window["beyond_waited_ms"]);
        offOwn.add(runs[0].window["own_ms"]);
        onOwn.add(runs[1].window["own_ms"]);
        mainCpuOff.add(runs[0].window["main_cpu"]);
        mainCpuOn.add(runs[1].window["main_cpu"]);
        readerLongest.add(runs[1].window["longest_ms"]);
        readerEvents.add(runs[1].window["events"]);
        realTime = realTime && runs[0].window["realtime"] == 1 && runs[1].window["realtime"] == 1;
        std::printf(
            "round %d: update %.3f s, with the bridge %.3f s, curl -o %.3f s, openssl %.3f s\n",
            round + 1, runs[0].wall, runs[1].wall, runs[2].wall, runs[3].wall);
        std::fflush(stdout);
    }

    // Resume at half way against a full restart (the stand-in's routes can drop a transfer),
    // each round starting with the other side.
    orv::VersionInfo record;
    record.setSize(options.size);
    record.setHash(digest ? digest->sha256 : std::string());
    const std::string half = std::to_string(options.size / 2);
    const fs::path resumeWork = dir / "resume";
    orv::bench::Spread resumeTime, resumeWall, restartWall;
    OperationRun resumed, full;
    for (int round = 0; round < std::min(options.rounds, kResumeRounds) && ok; ++round) {
        const OperationRun dropped =
            download(localUrl + "?drop=" + half, record, resumeWork, traffic);
        if (round % 2 == 1) {
            prepare();
            full = download(localUrl, record, dir / "full", traffic);
        }
        prepare();
        resumed = download(localUrl, record, resumeWork, traffic);
        if (round % 2 == 0) {
            prepare();
            full = download(localUrl, record, dir / "full", traffic);
        }
        fs::remove_all(resumeWork);
        fs::remove_all(dir / "full");
        ok = !dropped.ok && resumed.ok && full.ok;
        resumeTime.add(resumed.wall / std::max(full.wall, 1e-9));
        resumeWall.add(resumed.wall);
        restartWall.add(full.wall);
    }
    local.stop();
    listener.join();
    if (nginx) {
        nginx->stop();
    }
    fs::remove_all(dir);

    std::printf("%s\n", cpu.text().c_str());
    std::printf("package: %llu bytes from %s, preparation: %s (%s)\n",
                static_cast<unsigned long long>(options.size),
                options.server == "nginx" ? "nginx" : "the in-process server",
                options.prepare.c_str(), ok ? "every run complete" : "A RUN FAILED");
    std::printf("whole update %s s; with the accessibility bridge %s s\n",
                oursOff.text("%.3f").c_str(), oursOn.text("%.3f").c_str());
    std::printf("curl -o %s s; openssl dgst -sha256 %s s\n", curlWall.text("%.3f").c_str(),
                opensslWall.text("%.3f").c_str());
    std::printf("ratio update/slower of curl and openssl: %s\n", offRatio.withWorst().c_str());
    std::printf("ratio update with the bridge/slower of curl and openssl: %s\n",
                onRatio.withWorst().c_str());
    std::printf("ratio update/curl: %s\n", offCurl.withWorst().c_str());
    std::printf("ratio update with the bridge/curl: %s\n", onCurl.withWorst().c_str());
    // CPU time depends less on what else the machine runs (the server's share is left out).
    std::printf("cpu: update %s s, with the bridge %s s, curl -o %s s, openssl %s s\n",
                cpuOff.text("%.3f").c_str(), cpuOn.text("%.3f").c_str(),
                cpuCurl.text("%.3f").c_str(), cpuOpenssl.text("%.3f").c_str());
    std::printf("main-thread cpu: %s s; with the bridge %s s\n", mainCpuOff.text("%.3f").c_str(),
                mainCpuOn.text("%.3f").c_str());
    std::printf("longest main-loop stall (ms): %s; with the bridge %s\n",
                offStall.text("%.1f").c_str(), onStall.text("%.1f").c_str());
    // A real-time thread that could not run marks a pause of the machine (under a hypervisor,
    // the virtual processor was not run); no program could have answered then.
    if (realTime) {
        std::printf(
            "longest main-loop stall beyond the machine's own pauses (ms): %s; with the bridge "
            "%s\n",
            offBeyond.text("%.1f").c_str(), onBeyond.text("%.1f").c_str());
        std::printf(
            "  of that stall, the main thread waited for a core behind other programs (ms): "
            "%s; with the bridge %s\n",
            offWaited.text("%.1f").c_str(), onWaited.text("%.1f").c_str());
    } else {
        std::printf("machine pauses not told apart: no real-time priority for the probe\n");
    }
    // What is left once the machine's pauses and the waits for a core are taken out: the main
    // thread running or blocked, i.e. the window's own doing.
    std::printf("longest main-loop stall of the window's own (ms): %s; with the bridge %s\n",
                offOwn.text("%.1f").c_str(), onOwn.text("%.1f").c_str());
    std::printf("screen reader's longest wait for an answer (ms): %s; events it received: %s\n",
                readerLongest.text("%.1f").c_str(), readerEvents.text("%.0f").c_str());
    std::printf("load average at the end: %.2f\n", [] {
        double load = -1;
        return ::getloadavg(&load, 1) == 1 ? load : -1.0;
    }());
    std::printf(
        "resume at half way: %llu bytes sent, %s s (last cpu %.3f s); full restart: %llu "
        "bytes, %s s (last cpu %.3f s)\n",
        static_cast<unsigned long long>(resumed.bytesSent), resumeWall.text("%.3f").c_str(),
        resumed.cpu, static_cast<unsigned long long>(full.bytesSent),
        restartWall.text("%.3f").c_str(), full.cpu);
    std::printf("ratio resume/restart bytes sent: %.2f\n",
                double(resumed.bytesSent) / double(std::max<std::uint64_t>(full.bytesSent, 1)));
    std::printf("ratio resume/restart time: %s\n", resumeTime.withWorst().c_str());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    if (argc > 1 && std::string(argv[1]) == "--window-run") {
        return windowRun(argc, argv);
    }
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: orv_bench_package [--size BYTES] [--rounds N] "
                     "[--server nginx|inprocess] [--prepare none|scratch] "
                     "[--only window|bridge|operation]\n");
        return 2;
    }
    // The bridge's runs need an AT-SPI bus: the whole benchmark runs in a D-Bus session of its
    // own, which starts the accessibility bus and registry when the first client asks. The bus
    // puts its socket into XDG_RUNTIME_DIR (else the home folder, where other sessions of the
    // same user put and remove theirs): a private one, removed at the end.
    if (std::getenv("ORV_BENCH_SESSION") == nullptr) {
        std::string pattern = (fs::temp_directory_path() / "orv-bench-runtime-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
        ::setenv("ORV_BENCH_SESSION", "1", 1);
        std::vector<std::string> args{"dbus-run-session", "--"};
        args.insert(args.end(), argv, argv + argc);
        int status = 1;
        const pid_t session = spawn(args, {}, STDOUT_FILENO);
        const bool ran = session > 0 && ::waitpid(session, &status, 0) == session;
        fs::remove_all(pattern);
        if (!ran) {
            std::perror("dbus-run-session");
            return 1;
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    return drive(options, argv);
}

#include "PackageUpdateBench.moc"
