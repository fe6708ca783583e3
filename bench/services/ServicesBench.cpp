// Side-by-side figures for the services:
//   the package download through OrvVersionUpdateOperation (every progress report handled by a
//   Qt main loop that formats a line) against `curl -o`, wall time and peak RSS;
//   isProcessRunning("OrvBrowser") with a few hundred extra processes against `pgrep -x`.
// Usage: orv_bench_services [--size BYTES] [--processes N]   (or ORV_BENCH_PACKAGE_SIZE)

#include "bench/support/BenchPackage.h"
#include "tests/support/ChildSignal.h"
#include "tools/update_service_simulator/FileDigest.h"
#include "tools/update_service_simulator/PackageRoutes.h"
#include "updater/services/OperationQueue.h"
#include "updater/services/OrvVersionUpdateOperation.h"
#include "updater/services/PelProcessInfo.h"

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
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Formats a progress line for every report, as the window does.
class ProgressSink : public QObject {
    Q_OBJECT
  public:
    std::size_t reports = 0;
    std::size_t characters = 0;
    bool ok = false;
    QEventLoop* loop = nullptr;
  public slots:
    void refreshUpdate(int percentage) {
        ++reports;
        const QString line = QString("%1% downloaded, report %2").arg(percentage).arg(reports);
        characters += std::size_t(line.size());
    }
    void finishPackage(const QString&) {}
    void finishDownload(bool success) {
        ok = success;
        loop->quit();
    }
};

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

void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs the simulator's package routes in a child process so its memory is not counted here.
pid_t startServer(const fs::path& packageDir, int& port) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        httplib::Server server;
        orv::sim::addPackageRoutes(server, packageDir.string());
        const int bound = server.bind_to_any_port("127.0.0.1");
        [[maybe_unused]] const ssize_t n = ::write(fds[1], &bound, sizeof bound);
        ::close(fds[1]);
        server.listen_after_bind();
        ::_exit(0);
    }
    ::close(fds[1]);
    if (::read(fds[0], &port, sizeof port) != ssize_t(sizeof port)) {
        port = -1;
    }
    ::close(fds[0]);
    return pid;
}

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

Run curlDownload(const std::string& url, const fs::path& out) {
    Run run;
    const auto start = Clock::now();
    const pid_t pid = spawn({"curl", "-s", "-f", "-o", out.string(), url}, true);
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        run.wall = seconds(Clock::now() - start);
        run.peakKiB = usage.ru_maxrss;
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    fs::remove(out);
    return run;
}

Run ourDownload(const std::string& url, const fs::path& package, const fs::path& folder,
                std::size_t& reports) {
    orv::OrvVersionUpdateOperation::Settings settings;
    const auto digest = orv::sim::FileDigest::sha256(package.string());
    if (digest) {
        settings.verdict = orv::PackageVerdict(digest->size, digest->sha256, "", "");
    }
    settings.downloadFolder = folder.string();
    settings.cacheFolder = (folder / "cache").string();
    ProgressSink sink;
    QEventLoop loop;
    sink.loop = &loop;
    resetPeakRss();
    const auto start = Clock::now();
    {
        orv::OperationQueue queue;
        queue.addOperation(
            std::make_unique<orv::OrvVersionUpdateOperation>(&sink, url, std::move(settings)));
        loop.exec();
    }
    Run run;
    run.wall = seconds(Clock::now() - start);
    run.peakKiB = peakRssKiB();
    run.ok = sink.ok;
    reports = sink.reports;
    fs::remove_all(folder);
    return run;
}

void benchDownload(std::uint64_t size, const fs::path& dir, pid_t server, int port) {
    if (server <= 0 || port <= 0) {
        std::printf("download: cannot start the loopback server\n");
        return;
    }
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/packages/";
    Run curlBest{1e9, 0, true};
    Run oursBest{1e9, 0, true};
    std::size_t reports = 0;
    for (int round = 0; round < 2; ++round) {
        // Each run starts without the previous run's dirty pages still being written back.
        ::sync();
        const Run c = curlDownload(base + "pkg.bin", dir / "curl.bin");
        ::sync();
        const Run o =
            ourDownload(base + "pkg.bin", dir / "packages" / "pkg.bin", dir / "ours", reports);
        curlBest.ok = curlBest.ok && c.ok;
        oursBest.ok = oursBest.ok && o.ok;
        curlBest.wall = std::min(curlBest.wall, c.wall);
        oursBest.wall = std::min(oursBest.wall, o.wall);
        curlBest.peakKiB = std::max(curlBest.peakKiB, c.peakKiB);
        oursBest.peakKiB = std::max(oursBest.peakKiB, o.peakKiB);
    }
    std::size_t smallReports = 0;
    const Run small =
        ourDownload(base + "small.bin", dir / "packages" / "small.bin", dir / "ours", smallReports);
    orv::test::signalChild(server, SIGTERM);
    ::waitpid(server, nullptr, 0);

    std::printf("package: %llu bytes, %zu progress reports\n", (unsigned long long)size, reports);
    std::printf("download wall: ours %.3f s, curl %.3f s (%s)\n", oursBest.wall, curlBest.wall,
                oursBest.ok && curlBest.ok ? "both complete" : "A DOWNLOAD FAILED");
    std::printf("ratio download/curl wall: %.2f\n", oursBest.wall / curlBest.wall);
    std::printf("peak rss: ours %ld KiB (%ld KiB at 1/8 size), curl %ld KiB\n", oursBest.peakKiB,
                small.peakKiB, curlBest.peakKiB);
    std::printf("ratio download/curl peak rss: %.2f\n",
                double(oursBest.peakKiB) / double(std::max(curlBest.peakKiB, 1L)));
    std::printf("ratio download peak rss full/eighth size: %.2f\n",
                double(oursBest.peakKiB) / double(std::max(small.peakKiB, 1L)));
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
        oursFound = orv::isProcessRunning("OrvBrowser") && oursFound;
    }
    const double ours = seconds(Clock::now() - start) / kRounds;
    bool pgrepFound = true;
    start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        const pid_t pid = spawn({"pgrep", "-x", "OrvBrowser"}, true);
        int status = 1;
        ::waitpid(pid, &status, 0);
        pgrepFound = WIFEXITED(status) && WEXITSTATUS(status) == 0 && pgrepFound;
    }
    const double pgrep = seconds(Clock::now() - start) / kRounds;
    for (const pid_t pid : children) {
        orv::test::signalChild(pid, SIGTERM);
    }
    for (const pid_t pid : children) {
        ::waitpid(pid, nullptr, 0);
    }
    std::printf("process check: ours %.3f ms, pgrep -x %.3f ms, %d extra processes (%s)\n",
                ours * 1e3, pgrep * 1e3, extra,
                oursFound && pgrepFound ? "both found OrvBrowser" : "NOT FOUND");
    std::printf("ratio isProcessRunning/pgrep: %.2f\n", ours / pgrep);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t size = 1ULL << 30;
    if (const char* env = std::getenv("ORV_BENCH_PACKAGE_SIZE")) {
        size = std::strtoull(env, nullptr, 10);
    }
    int processes = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--size") {
            size = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--processes") {
            processes = std::clamp(std::atoi(argv[i + 1]), 0, 2000);
        }
    }
    if (size == 0) {
        std::fprintf(stderr, "usage: orv_bench_services [--size BYTES] [--processes N]\n");
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "orv-bench-XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());

    const fs::path packages = dir / "packages";
    fs::create_directories(packages);
    orv::bench::makePackage(packages / "pkg.bin", size);
    orv::bench::makePackage(packages / "small.bin", std::max<std::uint64_t>(size / 8, 1));
    int port = -1;
    const pid_t server = startServer(packages, port);  // forked before any thread exists

    QCoreApplication app(argc, argv);
    benchDownload(size, dir, server, port);
    benchProcessCheck(processes);
    fs::remove_all(dir);
    return 0;
}

#include "ServicesBench.moc"
