// Browser stand-in: runs as a process named "OrvBrowser", starts the updater with a version,
// signals the updater's pipe and stays alive on request. See README.md.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kProcessName = "OrvBrowser";
constexpr const char* kDefaultPipe = "/tmp/orvbrowser_update_pipe";

struct Options {
    std::string name = kProcessName;
    std::string updaterPath;
    std::string version;
    bool startUpdater = false;
    bool signal = false;
    std::string message;
    std::string pipe = kDefaultPipe;
    bool stay = false;
};

void usage() {
    std::fprintf(stderr,
                 "usage: OrvBrowser [--start-updater PATH VERSION] [--signal [--message TEXT] "
                 "[--pipe PATH]] [--stay] [--name NAME]\n");
}

// Fills options from the command line; false means that usage should be shown. `left` counts the
// arguments after the current one, so an option short of its values matches no branch and ends in
// the final else: "--start-updater PATH" alone has left == 1, not the 2 it needs.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const int left = argc - i - 1;
        if (arg == "--start-updater" && left >= 2) {
            options.startUpdater = true;
            options.updaterPath = argv[++i];
            options.version = argv[++i];
        } else if (arg == "--signal") {
            options.signal = true;
        } else if (arg == "--message" && left >= 1) {
            options.message = argv[++i];
        } else if (arg == "--pipe" && left >= 1) {
            options.pipe = argv[++i];
        } else if (arg == "--stay") {
            options.stay = true;
        } else if (arg == "--name" && left >= 1) {
            options.name = argv[++i];
        } else {
            return false;
        }
    }
    // --message, --pipe and --name only modify an action, so a command line with nothing else is
    // refused.
    return options.startUpdater || options.signal || options.stay;
}

bool startUpdater(const Options& options) {
    // The path doubles as argv[0], the version is argv[1], and the null ends the list. The
    // pointers refer into options, which outlives the call.
    std::vector<char*> args{const_cast<char*>(options.updaterPath.c_str()),
                            const_cast<char*>(options.version.c_str()), nullptr};
    pid_t pid = 0;
    const int error =
        posix_spawn(&pid, options.updaterPath.c_str(), nullptr, nullptr, args.data(), environ);
    // posix_spawn() returns the error number itself, so the message is built from that value and
    // not from errno.
    if (error != 0) {
        std::fprintf(stderr, "OrvBrowser: cannot start %s: %s\n", options.updaterPath.c_str(),
                     std::strerror(error));
        return false;
    }
    std::printf("started updater pid %d\n", int(pid));
    // Output to a pipe or file is block buffered; without the flush a reader would not see the pid
    // while --stay keeps the process alive.
    std::fflush(stdout);
    return true;
}

// One signal: open (failing rather than blocking when nobody listens), one write, close.
bool signalPipe(const Options& options) {
    // For a FIFO without a reader, O_NONBLOCK makes a write-only open fail with ENXIO. O_NOFOLLOW
    // refuses a symbolic link at the end of the path, which is then reported as "cannot open".
    const int fd = ::open(options.pipe.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO || errno == ENOENT) {
            std::fprintf(stderr, "OrvBrowser: no updater is listening on %s\n",
                         options.pipe.c_str());
        } else {
            std::fprintf(stderr, "OrvBrowser: cannot open %s: %s\n", options.pipe.c_str(),
                         std::strerror(errno));
        }
        return false;
    }
    struct stat status {};
    // A regular file would open for writing just as well. Checking the descriptor rather than the
    // path means the file examined is the one written to.
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        std::fprintf(stderr, "OrvBrowser: %s is not a pipe\n", options.pipe.c_str());
        ::close(fd);
        return false;
    }
    bool ok = true;
    // Without a message, opening and closing the pipe is the whole signal.
    if (!options.message.empty()) {
        const ssize_t n = ::write(fd, options.message.data(), options.message.size());
        // A failed write returns -1 and is reported here too; with SIGPIPE ignored in main(), a
        // reader that has gone shows up this way instead of ending the process.
        if (n != ssize_t(options.message.size())) {
            std::fprintf(stderr, "OrvBrowser: short write to %s\n", options.pipe.c_str());
            ok = false;
        }
    }
    ::close(fd);
    if (ok) {
        std::printf("signalled %s\n", options.pipe.c_str());
        std::fflush(stdout);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    // The kernel keeps at most 15 characters of the name.
    prctl(PR_SET_NAME, options.name.c_str(), 0, 0, 0);
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGCHLD, SIG_IGN);  // a started updater that ends is reaped, not left a zombie

    bool ok = true;
    if (options.startUpdater) {
        ok = startUpdater(options) && ok;
    }
    if (options.signal) {
        // The call stands left of && so that the pipe is signalled even when starting the updater
        // failed, while the failure still reaches the exit code.
        ok = signalPipe(options) && ok;
    }
    if (options.stay) {
        std::printf("staying\n");
        std::fflush(stdout);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        // sigwait() needs the signals blocked, as their default action would end the process.
        // Blocking them only now, after the spawn, keeps the updater from inheriting the blocked
        // mask.
        sigprocmask(SIG_BLOCK, &set, nullptr);
        int received = 0;
        sigwait(&set, &received);
    }
    return ok ? 0 : 1;
}
