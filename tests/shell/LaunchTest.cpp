// Runs the real OrvUpdater binary.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <functional>

namespace {

constexpr const char* kPipe = "/tmp/orvbrowser_update_pipe";

// Whether the process holds the update pipe open: its listener waits on it.
bool listensOnPipe(qint64 pid) {
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(fd.path(), error) == kPipe) {
            return true;
        }
    }
    return false;
}

bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

class LaunchTest : public ::testing::Test {
  protected:
    QProcess* start(const QStringList& arguments) { return start(process_, arguments); }
    QProcess* start(QProcess& process, const QStringList& arguments,
                    const std::function<void(QProcessEnvironment&)>& adjust = {}) {
        process.setProgram(ORV_UPDATER_BINARY);
        process.setArguments(arguments);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config_.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        if (adjust) {
            adjust(environment);
        }
        process.setProcessEnvironment(environment);
        process.start();
        return &process;
    }
    QString settingsFile() const { return config_.filePath("OrvBrowser/OrvUpdater.conf"); }
    QString storedVersion() const {
        return QSettings(settingsFile(), QSettings::IniFormat).value("updateVersionKey").toString();
    }

    QTemporaryDir config_;
    QProcess process_;
};

TEST_F(LaunchTest, RefusedLaunchEndsAtOnceWithStatusZeroAndStoresNothing) {
    const std::vector<QStringList> cases = {{}, {"4"}, {""}, {"4.0", "x"}};
    for (const QStringList& arguments : cases) {
        QProcess* process = start(arguments);
        ASSERT_TRUE(process->waitForFinished(10000)) << arguments.join(' ').toStdString();
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
        EXPECT_TRUE(QDir(config_.path()).isEmpty()) << arguments.join(' ').toStdString();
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
    QProcess* process = start({"4.1.2.1000"});
    ASSERT_TRUE(process->waitForStarted(10000));
    for (int i = 0; i < 200 && storedVersion().isEmpty(); ++i) {
        QThread::msleep(50);
    }
    EXPECT_EQ(storedVersion(), "4.1.2.1000");

    // The pipe listener runs for the whole life of the window.
    bool signalled = false;
    for (int i = 0; i < 100 && !signalled; ++i) {
        signalled = signalUpdater();
        if (!signalled) {
            QThread::msleep(100);
        }
    }
    EXPECT_TRUE(signalled);

    // The application keeps running until it is told to end; then it stops its listener.
    EXPECT_FALSE(process->waitForFinished(500));
    ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    ASSERT_TRUE(process->waitForFinished(15000));
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(kPipe));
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
        QProcess process;
        start(process, {"4.2"}, [&](QProcessEnvironment& environment) {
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
        ASSERT_TRUE(process.waitForFinished(10000)) << c.platform;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.platform;
        EXPECT_EQ(process.exitCode(), 0) << c.platform;
        EXPECT_EQ(process.readAllStandardError().toStdString(),
                  "OrvUpdater: no display to show the update window on\n")
            << c.platform;
        EXPECT_EQ(storedVersion(), "4.2") << c.platform;
        EXPECT_FALSE(QFile::exists(kPipe)) << c.platform;
    }
}

TEST_F(LaunchTest, SecondLaunchSignalsTheRunningUpdaterAndEnds) {
    QProcess* first = start({"4.1"});
    ASSERT_TRUE(first->waitForStarted(10000));
    ASSERT_TRUE(eventually([&] { return listensOnPipe(first->processId()); }));

    QProcess second;
    start(second, {"4.2"});
    ASSERT_TRUE(second.waitForFinished(10000)) << "the second launch opened an updater of its own";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(storedVersion(), "4.2");

    // The first one goes on listening on its FIFO.
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(eventually([&] { return listensOnPipe(first->processId()); }));
    ::kill(static_cast<pid_t>(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(15000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_FALSE(QFile::exists(kPipe));
}

}  // namespace
