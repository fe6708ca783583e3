// Runs the real OrvUpdater binary, each test with folders of its own and, where root allows, a
// private /tmp (tests/support/private_tmp.sh).
#include "tests/support/LoopbackPort.h"
#include "tests/support/ScriptedTcpServer.h"
#include "tests/support/UpdaterFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

using orv::test::kUpdatePipe;

// Whether the process holds the update pipe open: its listener waits on it.
bool listensOnPipe(qint64 pid) {
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(fd.path(), error) == kUpdatePipe) {
            return true;
        }
    }
    return false;
}

bool eventually(const std::function<bool()>& done, int tries = 400) {
    for (int i = 0; i < tries; ++i) {
        if (done()) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// Sends every check of an updater through the proxy at `url`.
void throughProxy(QProcessEnvironment& environment, const std::string& url) {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
        environment.insert(name, QString::fromStdString(url));
    }
    environment.remove("no_proxy");
    environment.remove("NO_PROXY");
}

// Whether the process has ended (its state brought up to date).
bool ended(QProcess& process) {
    process.waitForFinished(0);
    return process.state() == QProcess::NotRunning;
}

// What the updater has written to its standard error so far, kept in `log`.
const QByteArray& readLog(QProcess& process, QByteArray& log) {
    process.waitForReadyRead(0);
    log += process.readAllStandardError();
    return log;
}

// The checks an updater has logged as failed so far (orv.check on); `log` keeps what was read.
qsizetype failedChecks(QProcess& process, QByteArray& log) {
    return readLog(process, log).count("check failed");
}

// Waits until one of `launches` runs, every other one has ended (having handed its signal over)
// and `proxy` has seen a check; then watches for two seconds, since the stalled check must keep
// every handed-over signal from starting another: one updater and one check are left, the others
// having ended with 0.
::testing::AssertionResult oneUpdaterAndOneCheck(const std::vector<QProcess*>& launches,
                                                 const orv::test::ScriptedTcpServer& proxy) {
    const auto running = [&] {
        return std::count_if(launches.begin(), launches.end(),
                             [](QProcess* process) { return !ended(*process); });
    };
    const bool settled =
        eventually([&] { return running() <= 1 && proxy.connections() >= 1; }, 1200);
    if (settled) {
        eventually([&] { return running() != 1 || proxy.connections() != 1; }, 40);
    }
    if (running() != 1 || proxy.connections() != 1) {
        return ::testing::AssertionFailure()
               << running() << " updaters run, " << proxy.connections() << " checks";
    }
    for (QProcess* process : launches) {
        if (process->state() == QProcess::NotRunning &&
            (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)) {
            return ::testing::AssertionFailure()
                   << "a handing-over launch ended with " << process->exitCode();
        }
    }
    return ::testing::AssertionSuccess();
}

class LaunchTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (auto& process : processes_) {
            orv::test::stopChild(*process);
        }
    }

    // A started updater; the test's folders, drawn offscreen, with the pipe's log on.
    QProcess* start(const QStringList& arguments,
                    const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        auto& process = *processes_.emplace_back(std::make_unique<QProcess>());
        process.setProgram(ORV_UPDATER_BINARY);
        process.setArguments(arguments);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        folders_.apply(environment);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_LOGGING_RULES", "orv.pipe=true");
        if (adjust) {
            adjust(environment);
        }
        process.setProcessEnvironment(environment);
        process.start();
        // Running from here on, unless it failed to start or ends: no test sees "Starting".
        process.waitForStarted();
        return &process;
    }
    QString settingsFile() const { return folders_.config() + "/OrvBrowser/OrvUpdater.conf"; }
    QString storedVersion() const {
        return QSettings(settingsFile(), QSettings::IniFormat).value("updateVersionKey").toString();
    }

    orv::test::UpdaterFolders folders_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

#define REQUIRE_PRIVATE_TMP()                        \
    if (orv::test::sharedTmp()) {                    \
        GTEST_SKIP() << orv::test::kSharedTmpReason; \
    }

TEST_F(LaunchTest, RefusedLaunchEndsAtOnceWithStatusZeroAndStoresNothing) {
    const std::vector<QStringList> cases = {{}, {"4"}, {""}, {"4.0", "x"}};
    for (const QStringList& arguments : cases) {
        QProcess* process = start(arguments);
        ASSERT_TRUE(process->waitForFinished(10000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
        EXPECT_TRUE(QDir(folders_.config()).isEmpty()) << arguments.join(' ').toStdString();
    }
}

// Signals the update pipe the way the browser does; true when an updater was listening.
bool signalUpdater() {
    QProcess browser;
    browser.start(ORV_BROWSER_STANDIN, {"--signal", "--message", "raise"});
    return browser.waitForFinished(10000) && browser.exitStatus() == QProcess::NormalExit &&
           browser.exitCode() == 0;
}

TEST_F(LaunchTest, AcceptedLaunchStoresTheVersionListensAndEndsCleanlyOnTerminate) {
    REQUIRE_PRIVATE_TMP();
    QProcess* process = start({"4.1.2.1000"});
    ASSERT_TRUE(process->waitForStarted(10000));
    EXPECT_TRUE(eventually([&] { return !storedVersion().isEmpty(); }));
    EXPECT_EQ(storedVersion(), "4.1.2.1000");

    // The pipe listener runs for the whole life of the window, on a FIFO only its user may use.
    struct stat pipe {};
    ASSERT_TRUE(eventually([&] { return ::lstat(kUpdatePipe, &pipe) == 0; }));
    EXPECT_EQ(pipe.st_mode & 07777, 0600u);
    EXPECT_TRUE(eventually(signalUpdater, 100));

    // The application keeps running until it is told to end; then it stops its listener.
    EXPECT_FALSE(process->waitForFinished(500));
    ASSERT_TRUE(orv::test::stopChild(*process));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(kUpdatePipe));
}

TEST_F(LaunchTest, WithoutADisplayOneLineOnStandardErrorAndStatusZero) {
    struct Case {
        const char* platform;  // empty: the default one
        const char* display;   // empty: none
    };
    const Case cases[] = {
        {"", ""},
        {"xcb", ":65000"},  // nothing listens there
        {"no-such-platform", ""},
    };
    for (const Case& c : cases) {
        QProcess* process = start({"4.2"}, [&](QProcessEnvironment& environment) {
            environment.remove("QT_QPA_PLATFORM");
            environment.remove("DISPLAY");
            environment.remove("WAYLAND_DISPLAY");
            if (*c.platform != '\0') {
                environment.insert("QT_QPA_PLATFORM", c.platform);
            }
            if (*c.display != '\0') {
                environment.insert("DISPLAY", c.display);
            }
        });
        ASSERT_TRUE(process->waitForFinished(10000)) << c.platform;
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << c.platform;
        EXPECT_EQ(process->exitCode(), 0) << c.platform;
        EXPECT_EQ(process->readAllStandardError().toStdString(),
                  "OrvUpdater: no display to show the update window on\n")
            << c.platform;
        EXPECT_EQ(storedVersion(), "4.2") << c.platform;
        if (!orv::test::sharedTmp()) {
            EXPECT_FALSE(QFile::exists(kUpdatePipe)) << c.platform;
        }
    }
}

TEST_F(LaunchTest, SecondLaunchSignalsTheRunningUpdaterAndEnds) {
    REQUIRE_PRIVATE_TMP();
    QProcess* first = start({"4.1"});
    ASSERT_TRUE(first->waitForStarted(10000));
    ASSERT_TRUE(eventually([&] { return listensOnPipe(first->processId()); }));

    QProcess* second = start({"4.2"});
    ASSERT_TRUE(second->waitForFinished(10000)) << "the second launch opened an updater of its own";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(storedVersion(), "4.2");

    // The first one goes on listening on its FIFO.
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(eventually([&] { return listensOnPipe(first->processId()); }));
    ASSERT_TRUE(orv::test::stopChild(*first));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(kUpdatePipe));
}

TEST_F(LaunchTest, TwentyLaunchesAtOnceGiveOneUpdaterAndOneCheck) {
    REQUIRE_PRIVATE_TMP();
    // A proxy that answers nobody keeps every check made through it in progress; each check is
    // one connection.
    orv::test::ScriptedTcpServer proxy;
    std::vector<QProcess*> launches;
    for (int i = 0; i < 20; ++i) {
        launches.push_back(start({"4.1"}, [&](QProcessEnvironment& environment) {
            throughProxy(environment, proxy.url());
        }));
    }
    EXPECT_TRUE(oneUpdaterAndOneCheck(launches, proxy));
}

// The window's images are read as PNG by name; no image-format plug-in is asked about them.
TEST_F(LaunchTest, TheShownWindowHasLoadedNoImageFormatPlugIn) {
    REQUIRE_PRIVATE_TMP();
    // The check starts once the window has been painted; the proxy keeps it waiting.
    orv::test::ScriptedTcpServer proxy;
    QProcess* process = start(
        {"4.1"}, [&](QProcessEnvironment& environment) { throughProxy(environment, proxy.url()); });
    ASSERT_TRUE(process->waitForStarted(10000));
    ASSERT_TRUE(eventually([&] { return proxy.connections() >= 1; }));
    std::ifstream maps("/proc/" + std::to_string(process->processId()) + "/maps");
    std::set<std::string> plugins;
    bool qtGui = false;
    for (std::string line; std::getline(maps, line);) {
        qtGui = qtGui || line.find("libQt6Gui") != std::string::npos;
        if (line.find("/imageformats/") != std::string::npos) {
            plugins.insert(line.substr(line.rfind('/') + 1));
        }
    }
    ASSERT_TRUE(qtGui) << "the updater's libraries could not be read";
    EXPECT_EQ(plugins, std::set<std::string>{});
}

// Tests with a second real user: root runs them, the intruder is `nobody`.
class TwoUserLaunchTest : public LaunchTest {
  protected:
    void SetUp() override {
        if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr) {
            GTEST_SKIP() << "needs root and the user nobody, to act as a second user";
        }
        REQUIRE_PRIVATE_TMP();
    }

    // Runs `script` under sh as the user nobody; it is ended with the test.
    QProcess* asNobody(const QString& script) {
        auto& process = *processes_.emplace_back(std::make_unique<QProcess>());
        process.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "sh",
                                  "-c", script});
        return &process;
    }
    // Runs `script` as nobody to its end; its exit status, or -1.
    int runAsNobody(const QString& script) {
        QProcess* process = asNobody(script);
        return process->waitForFinished(20000) && process->exitStatus() == QProcess::NormalExit
                   ? process->exitCode()
                   : -1;
    }

    // Where the lock lived without a runtime folder before it moved to the state folder.
    static constexpr const char* kOldLockFolder = "/tmp/OrvUpdater-0";

    static bool foreignFifo(const char* path) {
        struct stat status {};
        return ::lstat(path, &status) == 0 && S_ISFIFO(status.st_mode) && status.st_uid != 0;
    }
};

TEST_F(TwoUserLaunchTest, AnotherUsersReaderOnThePipeDoesNotSilenceTheUpdater) {
    // The intruder makes the FIFO, open to all, and keeps it open for reading.
    QProcess* intruder =
        asNobody(QString("mkfifo -m 666 %1 && exec 3<>%1 && exec sleep 600").arg(kUpdatePipe));
    ASSERT_TRUE(eventually([&] { return listensOnPipe(intruder->processId()); }));

    QProcess* updater = start({"4.1"});
    // Its listener has found the FIFO and refused it.
    QByteArray log;
    EXPECT_TRUE(eventually([&] {
        return readLog(*updater, log).contains("belongs to another user") || ended(*updater);
    })) << log.toStdString();
    EXPECT_EQ(updater->state(), QProcess::Running) << "the updater took another user's reader "
                                                      "for an updater of its own";
    EXPECT_FALSE(listensOnPipe(updater->processId()));
    EXPECT_TRUE(foreignFifo(kUpdatePipe)) << "another user's FIFO is left alone";
    ASSERT_TRUE(orv::test::stopChild(*updater));
    EXPECT_EQ(updater->exitCode(), 0);
    EXPECT_TRUE(readLog(*updater, log).contains("belongs to another user")) << log.toStdString();
}

TEST_F(TwoUserLaunchTest, AnotherUsersFifoFeedsTheUpdaterNothing) {
    ASSERT_EQ(runAsNobody(QString("mkfifo -m 666 %1").arg(kUpdatePipe)), 0);
    QProcess* updater = start({"4.1"});
    QByteArray log;
    ASSERT_TRUE(eventually([&] {
        return readLog(*updater, log).contains("belongs to another user") || ended(*updater);
    })) << log.toStdString();
    ASSERT_EQ(updater->state(), QProcess::Running);
    // A writer waits for a reader; nobody's updater reads another user's FIFO.
    EXPECT_EQ(runAsNobody(QString("timeout 3 sh -c 'echo signal > %1'").arg(kUpdatePipe)), 124)
        << "the updater read a signal from another user's FIFO";
    EXPECT_FALSE(listensOnPipe(updater->processId()));
    EXPECT_EQ(updater->state(), QProcess::Running);
}

// Without a runtime folder the lock once lived in /tmp/OrvUpdater-<uid>. The intruder made that
// folder first and holds a lock in it, and keeps a reader on a FIFO of its own at the pipe path;
// three launches still give one window and one check.
TEST_F(TwoUserLaunchTest, SquatsOnTheOldLockFolderAndThePipeGiveOneUpdaterAndOneCheck) {
    QProcess* intruder = asNobody(
        QString("mkdir -m 777 %1 && touch %1/OrvUpdater.lock && chmod 666 %1/OrvUpdater.lock"
                " && mkfifo -m 666 %2 && exec 3<>%2 && exec flock %1/OrvUpdater.lock "
                "sleep 600")
            .arg(kOldLockFolder, kUpdatePipe));
    ASSERT_TRUE(eventually([&] { return listensOnPipe(intruder->processId()); }));
    orv::test::ScriptedTcpServer proxy;
    std::vector<QProcess*> launches;
    for (int i = 0; i < 3; ++i) {
        launches.push_back(start({"4.1"}, [&](QProcessEnvironment& environment) {
            environment.remove("XDG_RUNTIME_DIR");
            throughProxy(environment, proxy.url());
        }));
    }
    EXPECT_TRUE(oneUpdaterAndOneCheck(launches, proxy));
    EXPECT_TRUE(QFile::exists(folders_.state() + "/OrvBrowser/OrvUpdater.lock"))
        << "the lock lives in the user's state folder";
}

// An own FIFO that an earlier version left open to others (0666), held open by another user who
// also squats the old lock folder: the updater neither takes that reader for an updater of its
// own nor keeps the FIFO, with the lock in its state folder and without any lock.
TEST_F(TwoUserLaunchTest, AnOwnLeftoverFifoHeldByAnotherUserDoesNotSilenceTheUpdater) {
    // A state folder whose OrvBrowser folder another user made (root could make one of its own
    // in any folder).
    const QString foreignState = "/tmp/state-of-nobody";
    ASSERT_EQ(runAsNobody(QString("mkdir -p -m 700 %1/OrvBrowser").arg(foreignState)), 0);
    struct Case {
        const char* what;
        QString state;
    };
    const Case cases[] = {
        {"lock in the state folder", folders_.state()},
        {"no lock: the state folder is another user's", foreignState},
    };
    for (const Case& c : cases) {
        struct stat left {};
        ASSERT_EQ(::mkfifo(kUpdatePipe, 0600), 0) << c.what;
        ASSERT_EQ(::chmod(kUpdatePipe, 0666), 0);
        ASSERT_EQ(::lstat(kUpdatePipe, &left), 0);
        QProcess* intruder = asNobody(QString("mkdir -p -m 777 %1 && exec 3<>%2 && exec sleep 600")
                                          .arg(kOldLockFolder, kUpdatePipe));
        ASSERT_TRUE(eventually([&] { return listensOnPipe(intruder->processId()); })) << c.what;

        QProcess* updater = start({"4.1"}, [&](QProcessEnvironment& environment) {
            environment.remove("XDG_RUNTIME_DIR");
            environment.insert("XDG_STATE_HOME", c.state);
        });
        EXPECT_TRUE(eventually([&] {
            return listensOnPipe(updater->processId()) || ended(*updater);
        })) << c.what;
        EXPECT_EQ(updater->state(), QProcess::Running) << c.what << ": silenced";
        struct stat fresh {};
        ASSERT_EQ(::lstat(kUpdatePipe, &fresh), 0) << c.what;
        EXPECT_NE(fresh.st_ino, left.st_ino) << c.what << ": the FIFO open to others was kept";
        EXPECT_EQ(fresh.st_mode & 07777, 0600u) << c.what;
        EXPECT_TRUE(signalUpdater()) << c.what;
        ASSERT_TRUE(orv::test::stopChild(*updater)) << c.what;
        orv::test::stopChild(*intruder);
        ::unlink(kUpdatePipe);
    }
}

// A descriptor another user opened on that FIFO before the updater started reaches nothing,
// while the browser's signal still starts a check. Every check fails at once (through a proxy
// that refuses), so each one shows in the log.
TEST_F(TwoUserLaunchTest, AnotherUsersDescriptorOpenedBeforeStartFeedsNothing) {
    ASSERT_EQ(::mkfifo(kUpdatePipe, 0600), 0);
    ASSERT_EQ(::chmod(kUpdatePipe, 0666), 0);
    QProcess* intruder = asNobody(
        QString("exec 3<>%1 && read go && printf fed >&3 && echo written && exec sleep 600")
            .arg(kUpdatePipe));
    ASSERT_TRUE(eventually([&] { return listensOnPipe(intruder->processId()); }));
    int port = 0;
    const int refusing = orv::test::loopbackSocket(0, port);  // bound, never listening
    ASSERT_GE(refusing, 0);
    QProcess* updater = start({"4.1"}, [&](QProcessEnvironment& environment) {
        throughProxy(environment, "http://127.0.0.1:" + std::to_string(port));
        environment.insert("QT_LOGGING_RULES", "orv.pipe=true;orv.check=true");
    });
    ASSERT_TRUE(updater->waitForStarted(10000));
    QByteArray log;
    ASSERT_TRUE(eventually([&] {
        return failedChecks(*updater, log) == 1 && listensOnPipe(updater->processId());
    })) << log.toStdString();

    intruder->write("go\n");
    ASSERT_TRUE(intruder->waitForReadyRead(10000)) << "the other user did not write";
    EXPECT_FALSE(eventually([&] { return failedChecks(*updater, log) > 1; }, 60))
        << "another user's descriptor started a check";
    EXPECT_TRUE(signalUpdater());
    EXPECT_TRUE(eventually([&] { return failedChecks(*updater, log) == 2; })) << log.toStdString();
    EXPECT_TRUE(orv::test::stopChild(*updater));
    ::close(refusing);
}

}  // namespace
