// Side-by-side figures for the services:
//   the package download through OrvVersionUpdateOperation alone (every progress report handled
//   by a Qt main loop that formats a line) against `curl -o`, both from nginx on loopback, wall
//   time (median and spread over rounds, each round starting with the other side) and peak RSS;
//   isProcessRunning("OrvBrowser") with a few hundred extra processes against `pgrep -x -u`
//   (this user's processes, as the updater asks).
// Usage: orv_bench_services [--size BYTES] [--rounds N] [--processes N]   (or
// ORV_BENCH_PACKAGE_SIZE)

#include "bench/support/BenchPackage.h"
#include "bench/support/CpuFigures.h"
#include "bench/support/NginxServer.h"
#include "bench/support/Spread.h"
#include "tests/support/ChildSignal.h"
#include "tools/update_service_simulator/FileDigest.h"
#include "updater/services/download/OrvVersionUpdateOperation.h"
#include "updater/services/process/PelProcessInfo.h"
#include "updater/services/tasks/OperationQueue.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Measures two services of the updater against command-line tools and prints the figures with
// their ratios. main builds a full-size and an eighth-size package in a temporary directory, then
// runs the download comparison and the process check one after the other. Both start their outside
// programs through one spawn helper, and the caller reaps each child. Our own download runs inside
// this process, so its memory peak has to be reset before each run, and its event loop needs the
// application object that main creates first. The declaration below gives spawned programs this
// process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Formats a progress line for every report, as the window does.
class ProgressSink : public QObject, public orv::DownloadObserver {
    Q_OBJECT
  public:
    std::size_t reports = 0;
    std::size_t characters = 0;
    bool ok = false;
    // Has to point at the waiting loop before the operation is queued, as finishDownload calls
    // quit() through it without a check.
    QEventLoop* loop = nullptr;
    void startTransfer(int) override {}
    void refreshUpdate(int percentage) override {
        ++reports;
        const QString line = QString("%1% downloaded, report %2").arg(percentage).arg(reports);
        characters += std::size_t(line.size());
    }
    void finishPackage(const QString&) override {}
    void finishDownload(bool success) override {
        ok = success;
        loop->quit();
    }
};

// Reads the peak resident size the kernel keeps for this process. The number follows the six
// characters of "VmHWM:", and atol skips the blanks before it: "VmHWM:    2048 kB" gives 2048.
// Without such a line the result is -1.
long peakRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// Writing 5 to clear_refs sets the kernel's peak back to the current resident size. Without it a
// later, smaller download would still show the peak of an earlier, larger one.
void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Starts a program found through PATH and returns its pid, or -1 if it could not be started. The
// arguments are taken by value because argv needs writable strings; the pointers stay good as long
// as args is left alone. The caller has to wait for the child.
pid_t spawn(std::vector<std::string> args, bool quiet) {
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct Run {
    double wall = 0;
    long peakKiB = 0;
    bool ok = false;
};

// curl's peak RSS comes from GNU time, which starts it: a process started from this one would
// inherit this process's peak as its own (the kernel keeps the peak across exec).
Run curlDownload(const std::string& url, const fs::path& out) {
    Run run;
    const fs::path peak = out.string() + ".rss";
    const auto start = Clock::now();
    // nice replaces itself with curl, so the peak that time reports is curl's, and time passes on
    // curl's exit status. With -f an HTTP error makes that status non-zero. The wall time includes
    // starting these programs.
    const pid_t pid = spawn({"/usr/bin/time", "-f", "%M", "-o", peak.string(), "nice", "-n",
                             std::to_string(orv::OperationQueue::kBackgroundNice), "curl", "-s",
                             "-f", "-o", out.string(), url},
                            true);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        run.wall = seconds(Clock::now() - start);
        std::ifstream(peak) >> run.peakKiB;
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    fs::remove(out);
    fs::remove(peak);
    return run;
}

Run ourDownload(const std::string& url, const std::optional<orv::sim::FileDigest::Result>& digest,
                const fs::path& folder, std::size_t& reports) {
    orv::OrvVersionUpdateOperation::Settings settings;
    // Without a digest the verdict keeps its default.
    if (digest) {
        settings.verdict = orv::PackageVerdict(digest->size, digest->sha256);
    }
    settings.downloadFolder = folder.string();
    // The cache lies inside the download folder, so the remove_all at the end clears both and the
    // next run finds nothing left over.
    settings.cacheFolder = (folder / "cache").string();
    ProgressSink sink;
    QEventLoop loop;
    sink.loop = &loop;
    resetPeakRss();
    const auto start = Clock::now();
    {
        // The queue lives in an inner block: it is destroyed before the clock is read, so its
        // teardown counts as download time, and before the sink and the loop that its operation
        // refers to. exec() returns once finishDownload quits the loop, whether the download
        // succeeded or not.
        orv::OperationQueue queue;
        queue.addOperation(
            std::make_unique<orv::OrvVersionUpdateOperation>(&sink, url, std::move(settings)));
        loop.exec();
    }
    Run run;
    run.wall = seconds(Clock::now() - start);
    // Read before the folder is deleted, so that the clean-up adds neither to the time nor to the
    // peak.
    run.peakKiB = peakRssKiB();
    run.ok = sink.ok;
    reports = sink.reports;
    fs::remove_all(folder);
    return run;
}

void benchDownload(std::uint64_t size, const fs::path& dir, int rounds) {
    // nginx stands for the update server, at the priority of the updater's workers (and the
    // reference curl gets the same), so that each side has the same share of the cores.
    orv::bench::NginxServer server(dir / "packages", dir / "nginx",
                                   orv::OperationQueue::kBackgroundNice);
    if (server.port() <= 0) {
        std::printf("download: cannot start nginx: %s\n", server.error().c_str());
        return;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    // Worked out once, before the rounds, so hashing the served file is not part of the measured
    // time.
    const auto digest = orv::sim::FileDigest::sha256((dir / "packages" / "pkg.bin").string());
    orv::bench::Spread ratio, curlWall, oursWall;
    long curlPeak = 0, oursPeak = 0;
    bool ok = true;
    std::size_t reports = 0;
    for (int round = 0; round < rounds && ok; ++round) {
        // Each run starts without the previous run's dirty pages still being written back, and
        // every other round starts with the other side.
        Run c, o;
        for (int i = 0; i < 2; ++i) {
            ::sync();
            // Round 0 runs curl first (0 + 0 is even) and ours second; round 1 runs ours first (1
            // + 0 is odd) and curl second.
            if ((round + i) % 2 == 0) {
                c = curlDownload(base + "pkg.bin", dir / "curl.bin");
            } else {
                o = ourDownload(base + "pkg.bin", digest, dir / "ours", reports);
            }
        }
        // A failure on either side ends the loop after this round, and the summary line then says
        // so.
        ok = c.ok && o.ok;
        std::printf("round %d: ours %.3f s, curl %.3f s\n", round + 1, o.wall, c.wall);
        std::fflush(stdout);
        ratio.add(o.wall / c.wall);
        curlWall.add(c.wall);
        oursWall.add(o.wall);
        curlPeak = std::max(curlPeak, c.peakKiB);
        oursPeak = std::max(oursPeak, o.peakKiB);
    }
    std::size_t smallReports = 0;
    // One run at an eighth of the size shows whether peak memory grows with the package: a
    // full/eighth ratio near 1 means it does not, one near 8 means it grows in step.
    const Run small = ourDownload(
        base + "small.bin", orv::sim::FileDigest::sha256((dir / "packages" / "small.bin").string()),
        dir / "ours", smallReports);
    // Stopped before the CPU figures are taken, so that nginx does not run beside that
    // measurement.
    server.stop();

    std::printf("%s\n", orv::bench::CpuFigures::measure().text().c_str());
    std::printf("package: %llu bytes from nginx, %zu progress reports\n", (unsigned long long)size,
                reports);
    std::printf("download wall: ours %s s, curl %s s (%s)\n", oursWall.text("%.3f").c_str(),
                curlWall.text("%.3f").c_str(),
                ok ? "every download complete" : "A DOWNLOAD FAILED");
    std::printf("ratio download/curl wall: %s\n", ratio.withWorst().c_str());
    std::printf("peak rss: ours %ld KiB (%ld KiB at 1/8 size), curl %ld KiB\n", oursPeak,
                small.peakKiB, curlPeak);
    // The lower bound of 1 KiB keeps the division defined when no peak could be read.
    std::printf("ratio download/curl peak rss: %.2f\n",
                double(oursPeak) / double(std::max(curlPeak, 1L)));
    std::printf("ratio download peak rss full/eighth size: %.2f\n",
                double(oursPeak) / double(std::max(small.peakKiB, 1L)));
}

void benchProcessCheck(int extra) {
    std::vector<pid_t> children;
    for (int i = 0; i < extra; ++i) {
        const pid_t pid = spawn({"sleep", "600"}, true);
        if (pid > 0) {
            children.push_back(pid);
        }
    }
    const pid_t browser = spawn({ORV_BROWSER_STANDIN, "--stay"}, true);
    if (browser > 0) {
        children.push_back(browser);
    }
    // Until the stand-in has named itself.
    for (int i = 0; i < 500 && !orv::isProcessRunning("OrvBrowser"); ++i) {
        ::usleep(10000);
    }
    constexpr int kRounds = 50;
    bool oursFound = true;
    auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        // The call stands left of && on purpose: it then runs in every round, even after a miss.
        // The other way round, one miss would skip the remaining calls and make the average too
        // small.
        oursFound = orv::isProcessRunning("OrvBrowser") && oursFound;
    }
    const double ours = seconds(Clock::now() - start) / kRounds;
    bool pgrepFound = true;
    const std::string euid = std::to_string(::geteuid());
    start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        // Of this user's processes only, as the updater asks.
        const pid_t pid = spawn({"pgrep", "-x", "-u", euid, "OrvBrowser"}, true);
        // Starts as 1, which WIFEXITED does not take for a normal exit, so a failed spawn or wait
        // counts as not found.
        int status = 1;
        ::waitpid(pid, &status, 0);
        pgrepFound = WIFEXITED(status) && WEXITSTATUS(status) == 0 && pgrepFound;
    }
    // Average for one check, including the start of the pgrep process and the wait for it.
    const double pgrep = seconds(Clock::now() - start) / kRounds;
    // All children are signalled first and reaped afterwards, so they end side by side instead of
    // one after another.
    for (const pid_t pid : children) {
        orv::test::signalChild(pid, SIGTERM);
    }
    for (const pid_t pid : children) {
        ::waitpid(pid, nullptr, 0);
    }
    std::printf("process check: ours %.3f ms, pgrep -x -u %.3f ms, %d extra processes (%s)\n",
                ours * 1e3, pgrep * 1e3, extra,
                oursFound && pgrepFound ? "both found OrvBrowser" : "NOT FOUND");
    std::printf("ratio isProcessRunning/pgrep: %.2f\n", ours / pgrep);
}

}  // namespace

int main(int argc, char** argv) {
    // 1 GiB by default; the environment variable replaces it, and --size, read later, overrides
    // both.
    std::uint64_t size = 1ULL << 30;
    if (const char* env = std::getenv("ORV_BENCH_PACKAGE_SIZE")) {
        size = std::strtoull(env, nullptr, 10);
    }
    int processes = 300;
    int rounds = 5;
    // Options come in pairs of name and value. An unknown name is skipped with its value, and a
    // last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--size") {
            size = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--rounds") {
            rounds = std::max(std::atoi(argv[i + 1]), 1);
        } else if (option == "--processes") {
            processes = std::clamp(std::atoi(argv[i + 1]), 0, 2000);
        }
    }
    // strtoull gives 0 for text that is not a number, so "--size abc" ends here too.
    if (size == 0) {
        std::fprintf(stderr,
                     "usage: orv_bench_services [--size BYTES] [--rounds N] [--processes N]\n");
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "orv-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, hence a writable string.
    const fs::path dir = ::mkdtemp(pattern.data());

    const fs::path packages = dir / "packages";
    fs::create_directories(packages);
    orv::bench::makePackage(packages / "pkg.bin", size);
    // The lower bound keeps the small package from being empty when the size is below 8 bytes; 1
    // GiB gives 134217728 bytes.
    orv::bench::makePackage(packages / "small.bin", std::max<std::uint64_t>(size / 8, 1));
    // Has to exist before benchDownload, whose downloads run a QEventLoop.
    QCoreApplication app(argc, argv);
    benchDownload(size, dir, rounds);
    benchProcessCheck(processes);
    fs::remove_all(dir);
    return 0;
}

#include "ServicesBench.moc"
