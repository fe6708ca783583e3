// The updater's start-up side by side with a bare Qt Widgets window (one label) the bench builds:
// from exec to the first window mapped on a virtual X server (no window manager), and the
// resident memory 2 s after it was mapped. The two alternate, each round starting with the
// other; each figure is given as its median, worst round and spread.
// Usage: orv_bench_startup [--rounds N]   (default 9)
// The updater listens at a fixed path under /tmp: it runs only with a /tmp of its own
// (scripts/bench.sh runs this bench through tests/support/private_tmp.sh).

#include "bench/support/Spawn.h"
#include "bench/support/Spread.h"
#include "bench/support/VirtualDisplay.h"
#include "tests/support/ChildSignal.h"
#include "tests/support/PrivateTmp.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kMapTimeout = std::chrono::seconds(30);
constexpr auto kSettle = std::chrono::seconds(2);

struct StartRun {
    double seconds = -1;  // exec to the first mapped window; -1: none came
    double rssMiB = -1;   // resident memory kSettle after that
    // At the same moment: the resident KiB of each mapped file ("[heap]" and the like included).
    std::map<std::string, long> residentKiB;
};

std::map<std::string, long> residentByFile(pid_t pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, long> resident;
    std::string line, name;
    while (std::getline(smaps, line)) {
        if (line.rfind("Rss:", 0) == 0) {
            resident[name] += std::atol(line.c_str() + 4);
        } else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                   line.find('-') < line.find(' ')) {
            // "start-end perms offset dev inode [path]": the path is the sixth field.
            std::istringstream fields(line);
            std::string skip;
            for (int i = 0; i < 5; ++i) {
                fields >> skip;
            }
            std::getline(fields >> std::ws, name);
            if (name.empty()) {
                name = "[anonymous]";
            }
        }
    }
    return resident;
}

double residentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return -1;
}

void stop(pid_t pid) {
    orv::test::signalChild(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    orv::test::signalChild(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Watches the root window of a display for top-level windows being mapped.
class MapWatch {
  public:
    explicit MapWatch(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ready_ = true;
    }
    ~MapWatch() { xcb_disconnect(connection_); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    bool ready() const { return ready_; }
    // Drops the events of earlier runs.
    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            std::free(event);
        }
    }
    // Waits until a top-level window is mapped; false at the deadline.
    bool waitForMap(Clock::time_point deadline) {
        const int fd = xcb_get_file_descriptor(connection_);
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
                std::free(event);
                if (mapped) {
                    return true;
                }
            }
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, 5);
        }
        return false;
    }

  private:
    xcb_connection_t* connection_;
    bool ready_ = false;
};

StartRun start(const std::vector<std::string>& args, const std::vector<std::string>& environment,
               MapWatch& watch) {
    watch.drain();
    StartRun run;
    const auto begin = Clock::now();
    const pid_t pid = orv::bench::spawn(args, environment, -1);
    if (pid <= 0) {
        return run;
    }
    if (watch.waitForMap(begin + kMapTimeout)) {
        run.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        std::this_thread::sleep_for(kSettle);
        run.rssMiB = residentMiB(pid);
        run.residentKiB = residentByFile(pid);
    }
    stop(pid);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--rounds") {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    if (orv::test::sharedTmp()) {
        std::printf("start-up: skipped: %s\n", orv::test::kSharedTmpReason);
        return 0;
    }
    const orv::bench::VirtualDisplay display;
    MapWatch watch(display.name());
    if (display.name().empty() || !watch.ready()) {
        std::printf("start-up: cannot start: no Xvfb\n");
        return 1;
    }
    // The updater's folders are the bench's own; its version check goes nowhere (a proxy that
    // refuses) so that no network is touched.
    std::string pattern = (fs::temp_directory_path() / "orv-startup-XXXXXX").string();
    const fs::path home = ::mkdtemp(pattern.data());
    for (const char* name : {"config", "cache", "runtime"}) {
        fs::create_directories(home / name);
    }
    fs::permissions(home / "runtime", fs::perms::owner_all);
    const std::vector<std::string> environment = {
        "DISPLAY=" + display.name(),
        "QT_QPA_PLATFORM=xcb",
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_CACHE_HOME=" + (home / "cache").string(),
        "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "http_proxy=http://127.0.0.1:9",
        "https_proxy=http://127.0.0.1:9",
    };
    const std::vector<std::string> updater = {ORV_UPDATER_BINARY, "4.1"};
    const std::vector<std::string> bare = {ORV_BARE_WINDOW};

    orv::bench::Spread ours, theirs, ratio, oursRss, theirsRss, rssRatio;
    // What the updater holds beyond the bare window, by file: the difference of the medians.
    std::map<std::string, orv::bench::Spread> oursByFile, theirsByFile;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        StartRun u, b;
        for (int i = 0; i < 2; ++i) {
            if ((round + i) % 2 == 0) {
                u = start(updater, environment, watch);
            } else {
                b = start(bare, environment, watch);
            }
        }
        ok = u.seconds > 0 && b.seconds > 0 && u.rssMiB > 0 && b.rssMiB > 0;
        std::printf("round %d: updater %.3f s, %.1f MiB; bare window %.3f s, %.1f MiB\n", round + 1,
                    u.seconds, u.rssMiB, b.seconds, b.rssMiB);
        std::fflush(stdout);
        if (ok) {
            ours.add(u.seconds);
            theirs.add(b.seconds);
            ratio.add(u.seconds / b.seconds);
            oursRss.add(u.rssMiB);
            theirsRss.add(b.rssMiB);
            rssRatio.add(u.rssMiB / b.rssMiB);
            std::set<std::string> files;
            for (const auto& [file, kib] : u.residentKiB) {
                files.insert(file);
            }
            for (const auto& [file, kib] : b.residentKiB) {
                files.insert(file);
            }
            for (const std::string& file : files) {
                oursByFile[file].add(u.residentKiB.count(file) ? u.residentKiB.at(file) : 0);
                theirsByFile[file].add(b.residentKiB.count(file) ? b.residentKiB.at(file) : 0);
            }
        }
    }
    std::error_code error;
    fs::remove_all(home, error);
    std::printf("start-up to a mapped window: updater %s s, bare window %s s (%s)\n",
                ours.text("%.3f").c_str(), theirs.text("%.3f").c_str(),
                ok ? "every run mapped its window" : "A RUN FAILED");
    std::printf("ratio start-up updater/bare window: %s\n", ratio.withWorst().c_str());
    std::printf("resident memory %lld s after mapping (MiB): updater %s, bare window %s\n",
                static_cast<long long>(kSettle.count()), oursRss.text("%.1f").c_str(),
                theirsRss.text("%.1f").c_str());
    std::printf("ratio memory updater/bare window: %s\n", rssRatio.withWorst().c_str());
    // Where the difference lies: the files that add at least 256 KiB, largest first.
    std::vector<std::pair<double, std::string>> more;
    for (const auto& [file, spread] : oursByFile) {
        const double extra = spread.median() - theirsByFile[file].median();
        if (extra >= 256) {
            more.emplace_back(extra, file.substr(file.rfind('/') + 1));
        }
    }
    std::sort(more.rbegin(), more.rend());
    std::printf("the updater holds more than the bare window in (MiB, medians):");
    for (const auto& [extra, file] : more) {
        std::printf(" %s %.1f;", file.c_str(), extra / 1024);
    }
    std::printf("\n");
    return ok ? 0 : 1;
}
