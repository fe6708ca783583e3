// Runs the real OrvUpdater binary, each test with folders of its own and, where root allows, a
// private /tmp (tests/support/private_tmp.sh).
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
#include <functional>
#include <memory>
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
    const auto throughProxy = [&](QProcessEnvironment& environment) {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
            environment.insert(name, QString::fromStdString(proxy.url()));
        }
        environment.remove("no_proxy");
        environment.remove("NO_PROXY");
    };
    std::vector<QProcess*> launches;
    for (int i = 0; i < 20; ++i) {
        launches.push_back(start({"4.1"}, throughProxy));
    }
    const auto running = [&] {
        return std::count_if(launches.begin(), launches.end(), [](QProcess* process) {
            return process->state() != QProcess::NotRunning;
        });
    };
    ASSERT_TRUE(eventually(
        [&] {
            QThread::msleep(10);
            for (QProcess* process : launches) {
                process->waitForFinished(0);
            }
            return running() <= 1 && proxy.connections() >= 1;
        },
        1000))
        << running() << " updaters run, " << proxy.connections() << " checks";
    // The one left shows its window and checks; the stalled check keeps any handed-over signal
    // from starting another.
    QThread::msleep(2000);
    for (QProcess* process : launches) {
        process->waitForFinished(0);
    }
    EXPECT_EQ(running(), 1);
    EXPECT_EQ(proxy.connections(), 1);
    for (QProcess* process : launches) {
        if (process->state() == QProcess::NotRunning) {
            EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process->exitCode(), 0);
        }
    }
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
    EXPECT_FALSE(updater->waitForFinished(3000)) << "the updater took another user's reader "
                                                    "for an updater of its own";
    EXPECT_FALSE(listensOnPipe(updater->processId()));
    EXPECT_TRUE(foreignFifo(kUpdatePipe)) << "another user's FIFO is left alone";
    ASSERT_TRUE(orv::test::stopChild(*updater));
    EXPECT_EQ(updater->exitCode(), 0);
    EXPECT_TRUE(updater->readAllStandardError().contains("belongs to another user"));
}

TEST_F(TwoUserLaunchTest, AnotherUsersFifoFeedsTheUpdaterNothing) {
    ASSERT_EQ(runAsNobody(QString("mkfifo -m 666 %1").arg(kUpdatePipe)), 0);
    QProcess* updater = start({"4.1"});
    ASSERT_FALSE(updater->waitForFinished(3000));
    // A writer waits for a reader; nobody's updater reads another user's FIFO.
    EXPECT_EQ(runAsNobody(QString("timeout 3 sh -c 'echo signal > %1'").arg(kUpdatePipe)), 124)
        << "the updater read a signal from another user's FIFO";
    EXPECT_FALSE(listensOnPipe(updater->processId()));
    EXPECT_EQ(updater->state(), QProcess::Running);
}

TEST_F(TwoUserLaunchTest, AnotherUsersFolderAtTheLockFallbackDoesNotSilenceTheUpdater) {
    // Without a runtime folder the lock lives in /tmp/OrvUpdater-<uid>; the intruder made that
    // folder first, holds a lock in it and keeps a reader on the pipe.
    const QString folder = "/tmp/OrvUpdater-0";
    QProcess* intruder = asNobody(
        QString("mkdir -m 777 %1 && touch %1/OrvUpdater.lock && chmod 666 %1/OrvUpdater.lock"
                " && mkfifo -m 666 %2 && exec 3<>%2 && exec flock %1/OrvUpdater.lock "
                "sleep 600")
            .arg(folder, kUpdatePipe));
    ASSERT_TRUE(eventually([&] { return listensOnPipe(intruder->processId()); }));
    QProcess* updater = start(
        {"4.1"}, [](QProcessEnvironment& environment) { environment.remove("XDG_RUNTIME_DIR"); });
    EXPECT_FALSE(updater->waitForFinished(3000));
    ASSERT_TRUE(orv::test::stopChild(*updater));
    EXPECT_TRUE(updater->readAllStandardError().contains("owned by another user"));
}

}  // namespace
