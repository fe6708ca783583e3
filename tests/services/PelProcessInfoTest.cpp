/*
 * Checks how running processes are found by name, from the reading of a /proc-like folder up to
 * the question whether a program runs. A name source delivers the names, PelProcessInfo keeps them
 * as a snapshot and answers lookups from it, and isProcessRunning answers for the live system. The
 * lower layers are tested with a fixed table and with made-up process folders, so their results do
 * not depend on the machine. The live tests start real children and wait until the kernel shows
 * the expected name before they ask.
 */
#include "updater/services/process/PelProcessInfo.h"

#include "tests/services/TestSupport.h"
#include "tests/support/ChildSignal.h"
#include "tests/support/SecondUser.h"
#include "updater/services/process/ProcProcessNameSource.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

// POSIX leaves this declaration to the program; the children started below inherit this
// environment.
extern char** environ;

namespace orv {
namespace {

namespace fs = std::filesystem;

// Stands in for the system's process table. A nonzero error is returned with an empty list, even
// if names were given, so a failing source never delivers half a result.
class TableSource : public ProcessNameSource {
  public:
    TableSource(std::vector<std::string> names, int error = 0)
        : names_(std::move(names)), error_(error) {}
    int processNames(std::vector<std::string>& names) override {
        names = error_ == 0 ? names_ : std::vector<std::string>{};
        return error_;
    }

  private:
    std::vector<std::string> names_;
    int error_;
};

// Duplicates are kept: the table has five entries, two of them equal, and the count is 5. A lookup
// compares the whole name, so neither a prefix nor a trailing space matches.
TEST(PelProcessInfo, LooksUpWholeCaseSensitiveNames) {
    const std::vector<std::string> table = {"systemd", "OrvBrowser", "bash", "OrvBrowser",
                                            "OrvBrowserHelpe"};
    struct Case {
        std::string name;
        bool expected;
    };
    const Case cases[] = {
        {"OrvBrowser", true},      {"orvbrowser", false},
        {"ORVBROWSER", false},     {"OrvBrowse", false},
        {"OrvBrowser ", false},    {"OrvBrowserHelper", false},  // the kernel keeps 15 characters
        {"OrvBrowserHelpe", true}, {"", false},
    };
    PelProcessInfo info(std::make_shared<TableSource>(table));
    info.obtainFreshProcessList();
    EXPECT_EQ(info.numberOfProcesses(), 5);
    ASSERT_TRUE(info.processList().has_value());
    EXPECT_EQ(*info.processList(), table);
    for (const auto& c : cases) {
        EXPECT_EQ(info.findProcessWithName(c.name), c.expected) << c.name;
    }
}

// A count of -1 means that there is no snapshot, and then any name is reported as running. An
// empty table read without error is different: it counts 0 processes and finds nothing.
TEST(PelProcessInfo, WithoutSnapshotEveryNameCountsAsRunning) {
    PelProcessInfo fresh(std::make_shared<TableSource>(std::vector<std::string>{"bash"}));
    EXPECT_EQ(fresh.numberOfProcesses(), -1);
    EXPECT_TRUE(fresh.findProcessWithName("OrvBrowser"));

    // A failed refresh drops an earlier snapshot.
    auto source = std::make_shared<TableSource>(std::vector<std::string>{}, 0);
    PelProcessInfo info(source);
    info.obtainFreshProcessList();
    EXPECT_EQ(info.numberOfProcesses(), 0);
    EXPECT_FALSE(info.findProcessWithName("OrvBrowser"));
    *source = TableSource({"bash"}, EACCES);
    // The assignment above changes the object that info shares, so the same source now fails and
    // the earlier snapshot must go.
    info.obtainFreshProcessList();
    EXPECT_EQ(info.numberOfProcesses(), -1);
    EXPECT_FALSE(info.processList().has_value());
    EXPECT_TRUE(info.findProcessWithName("OrvBrowser"));

    // Both outputs start with leftover values to show that a failure resets them.
    std::vector<std::string> names{"stale"};
    unsigned count = 7;
    EXPECT_EQ(info.getProcessList(names, count), EACCES);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(count, 0u);
}

TEST(ProcProcessNameSource, ReadsCommOfNumericEntriesOnly) {
    test::TempDir root;
    const auto addProcess = [&](const std::string& entry, const std::string& comm) {
        fs::create_directories(root.path() / entry);
        std::ofstream(root.path() / entry / "comm") << comm;
    };
    addProcess("1", "init\n");
    addProcess("42", "OrvBrowser\n");
    addProcess("43", "no newline");
    addProcess("self", "shadow\n");
    addProcess("12ab", "mixed\n");
    fs::create_directories(root.path() / "77");  // ended before its name was read

    ProcProcessNameSource source(root.path().string());
    std::vector<std::string> names;
    ASSERT_EQ(source.processNames(names), 0);
    // The order of directory entries is unspecified, so the names are sorted; capitals come first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"OrvBrowser", "init", "no newline"}));

    ProcProcessNameSource missing((root.path() / "absent").string());
    // The list still holds the three names from above, so this also shows that a failed read
    // empties it.
    EXPECT_EQ(missing.processNames(names), ENOENT);
    EXPECT_TRUE(names.empty());
}

// A process that ends while the snapshot is taken leaves an entry whose name cannot be read. That
// entry is skipped; being the last one read must not make the end of the table look like a failure.
TEST(ProcProcessNameSource, UnreadableLastEntryDoesNotFailTheSnapshot) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& entry)> makeUnreadable;
    };
    const Case cases[] = {
        {"no comm", [](const fs::path& entry) { fs::create_directories(entry); }},
        {"comm is a directory",
         [](const fs::path& entry) { fs::create_directories(entry / "comm"); }},
        {"comm is a dangling link",
         [](const fs::path& entry) {
             fs::create_directories(entry);
             fs::create_symlink(entry / "gone", entry / "comm");
         }},
    };
    for (const Case& c : cases) {
        // A single entry is the last one read in whatever order the folder is listed.
        test::TempDir root;
        c.makeUnreadable(root.path() / "4242");
        ProcProcessNameSource source(root.path().string());
        std::vector<std::string> names{"stale"};
        EXPECT_EQ(source.processNames(names), 0) << c.what;
        EXPECT_TRUE(names.empty()) << c.what;

        // With a readable process beside it, that process is still found.
        fs::create_directories(root.path() / "1");
        std::ofstream(root.path() / "1" / "comm") << "OrvBrowser\n";
        PelProcessInfo info(std::make_shared<ProcProcessNameSource>(root.path().string()));
        info.obtainFreshProcessList();
        EXPECT_EQ(info.numberOfProcesses(), 1) << c.what;
        // Without a snapshot this lookup would be true as well, so it shows that the refresh
        // succeeded.
        EXPECT_FALSE(info.findProcessWithName("bash")) << c.what;
        EXPECT_TRUE(info.findProcessWithName("OrvBrowser")) << c.what;
    }
}

// Only the processes of the owner count, as real and effective user; a status without a readable
// Uid line counts as another user's, and so does a mixed one.
TEST(ProcProcessNameSource, WithAnOwnerReadsOnlyThatUsersProcesses) {
    test::TempDir root;
    // The uids text brings its own newline, so an empty one leaves the line out altogether.
    const auto addProcess = [&](const std::string& entry, const std::string& comm,
                                const std::string& uids) {
        fs::create_directories(root.path() / entry);
        std::ofstream(root.path() / entry / "comm") << comm << "\n";
        std::ofstream(root.path() / entry / "status")
            << "Name:\t" << comm << "\nUmask:\t0022\nState:\tS (sleeping)\n"
            << uids << "Gid:\t0\t0\t0\t0\n";
    };
    addProcess("10", "OrvBrowser", "Uid:\t1000\t1000\t1000\t1000\n");
    addProcess("11", "OrvBrowser", "Uid:\t1001\t1001\t1001\t1001\n");
    addProcess("12", "mixed", "Uid:\t1001\t1000\t1001\t1000\n");  // effective user 1000
    addProcess("13", "setuid", "Uid:\t1000\t0\t0\t0\n");          // effective user root
    addProcess("14", "garbled", "Uid:\tx\n");
    addProcess("15", "no uid line", "");
    fs::create_directories(root.path() / "16");
    std::ofstream(root.path() / "16" / "comm") << "no status\n";

    struct Case {
        std::optional<uid_t> owner;
        std::vector<std::string> expected;
    };
    // The first two Uid numbers are the real and the effective user, and both must equal the
    // owner. Entry 13 has 1000 and 0, so it belongs to neither 1000 nor 0. The garbled line must
    // not be read as user 0 either. Without an owner the status does not matter, and all seven
    // names come back.
    const Case cases[] = {
        {1000, {"OrvBrowser"}},
        {1001, {"OrvBrowser"}},
        {0, {}},
        {4242, {}},
        {std::nullopt,
         {"OrvBrowser", "OrvBrowser", "garbled", "mixed", "no status", "no uid line", "setuid"}},
    };
    for (const Case& c : cases) {
        ProcProcessNameSource source(root.path().string(), c.owner);
        std::vector<std::string> names;
        ASSERT_EQ(source.processNames(names), 0);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected) << (c.owner ? int(*c.owner) : -1);
    }
}

// A real child process of the browser stand-in, ended with the object; `prefix` runs it through
// another program (setpriv) that execs it.
class StandIn {
  public:
    explicit StandIn(std::vector<std::string> extra, std::vector<std::string> prefix = {},
                     std::string program = ORV_BROWSER_STANDIN) {
        std::vector<std::string> args = std::move(prefix);
        args.insert(args.end(), {std::move(program), "--stay"});
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ);
    }
    ~StandIn() { stop(); }
    pid_t pid() const { return pid_; }
    // Waits (bounded) until the kernel shows the process under `name`.
    bool waitForName(const std::string& name) const {
        // Right after the spawn the kernel may still show an earlier name, such as that of the
        // prefix program, so the file is opened anew on each try.
        return test::processEventsUntil([&] {
            std::ifstream comm("/proc/" + std::to_string(pid_) + "/comm");
            std::string line;
            return std::getline(comm, line) && line == name;
        });
    }
    void stop() {
        if (pid_ > 0) {
            // The wait that follows also reaps the child. Until then its /proc entry would remain
            // and its name could still be found after stop().
            test::signalChild(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            // Makes a second stop(), such as the one in the destructor, do nothing instead of
            // signalling a number that may have been reused.
            pid_ = 0;
        }
    }

  private:
    pid_t pid_ = 0;
};

TEST(IsProcessRunning, SeesTheBrowserStandIn) {
    StandIn browser({});
    ASSERT_GT(browser.pid(), 0);
    ASSERT_TRUE(browser.waitForName("OrvBrowser"));
    EXPECT_TRUE(isProcessRunning("OrvBrowser"));
    EXPECT_FALSE(isProcessRunning("orvBrowser"));
}

TEST(IsProcessRunning, TakesAFreshSnapshotEachTime) {
    // A name of this run only, so that other processes cannot answer for it.
    const std::string name = "OrvT" + std::to_string(::getpid() % 100000000);
    StandIn browser({"--name", name});
    ASSERT_TRUE(browser.waitForName(name));
    EXPECT_TRUE(isProcessRunning(name));
    browser.stop();
    EXPECT_FALSE(isProcessRunning(name));
}

// On a shared machine another user's browser is not this user's: it does not count as running.
TEST(IsProcessRunning, AnotherUsersProcessDoesNotCount) {
    const auto other = test::secondUser();
    if (!other) {
        GTEST_SKIP() << test::kNoSecondUserReason;
    }
    const std::string name = "OrvU" + std::to_string(::getpid() % 100000000);
    StandIn theirs({"--name", name},
                   {"setpriv", "--reuid=" + std::to_string(other->uid),
                    "--regid=" + std::to_string(other->gid), "--clear-groups", "--"});
    ASSERT_GT(theirs.pid(), 0);
    ASSERT_TRUE(theirs.waitForName(name));
    EXPECT_FALSE(isProcessRunning(name));
    // A process of the same name under the own user turns the answer to true, so the false above
    // came from the owner and not from the name.
    StandIn mine({"--name", name});
    ASSERT_TRUE(mine.waitForName(name));
    EXPECT_TRUE(isProcessRunning(name));
}

// A set-user-ID program of the updater's user (here root's: passwd, chfn ...) that another user
// starts through a link named like the browser runs under that name with the updater's user as
// its effective one; it is still the other user's process (their real user), and does not count.
TEST(IsProcessRunning, ASetUserIdProgramAnotherUserStartedDoesNotCount) {
    const auto other = test::secondUser();
    if (!other) {
        GTEST_SKIP() << test::kNoSecondUserReason;
    }
    std::string folder = (fs::temp_directory_path() / "orv-setuid-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    // mkdtemp creates the folder for its owner alone; the other user must be able to enter it to
    // start the program.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const std::string program = folder + "/program";
    fs::copy_file(ORV_BROWSER_STANDIN, program);
    // The copy belongs to the user running the test, so the set-user-ID bit makes that user the
    // effective one, whoever starts it.
    ASSERT_EQ(::chmod(program.c_str(), 04755), 0);
    const std::string name = "OrvS" + std::to_string(::getpid() % 100000000);
    fs::create_symlink(program, folder + "/" + name);
    {
        StandIn theirs({"--name", name},
                       {"setpriv", "--reuid=" + std::to_string(other->uid),
                        "--regid=" + std::to_string(other->gid), "--clear-groups", "--"},
                       folder + "/" + name);
        ASSERT_GT(theirs.pid(), 0);
        ASSERT_TRUE(theirs.waitForName(name));
        std::ifstream status("/proc/" + std::to_string(theirs.pid()) + "/status");
        std::string line;
        // Stops with the Uid line in `line`; if there is none, the sscanf below does not read two
        // numbers and the test fails there.
        while (std::getline(status, line) && line.rfind("Uid:", 0) != 0) {
        }
        unsigned long real = 0, effective = 1;
        ASSERT_EQ(std::sscanf(line.c_str(), "Uid: %lu %lu", &real, &effective), 2) << line;
        // Where the bit has no effect, the process is plainly the other user's and the mixed case
        // cannot be tested.
        if (effective != ::geteuid()) {
            fs::remove_all(folder);
            GTEST_SKIP() << "set-user-ID programs do not run as their owner here (nosuid)";
        }
        EXPECT_EQ(real, other->uid);
        // The effective user matches here and only the real one differs, so a check of the
        // effective user alone would wrongly count this process.
        EXPECT_FALSE(isProcessRunning(name));
    }
    fs::remove_all(folder);
}

TEST(IsProcessRunning, LongNamesAreKnownByTheirFirst15Characters) {
    // With process number 1234 the full name is "OrvL1234LongerName", 18 characters, and the
    // kernel shows "OrvL1234LongerN". The name asked for is not shortened, so a caller has to pass
    // the 15-character form.
    const std::string full = "OrvL" + std::to_string(::getpid() % 100000000) + "LongerName";
    const std::string kept = full.substr(0, 15);
    StandIn browser({"--name", full});
    ASSERT_TRUE(browser.waitForName(kept));
    EXPECT_TRUE(isProcessRunning(kept));
    EXPECT_FALSE(isProcessRunning(full));
}

}  // namespace
}  // namespace orv
