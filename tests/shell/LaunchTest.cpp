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

namespace {

class LaunchTest : public ::testing::Test {
  protected:
    QProcess* start(const QStringList& arguments) {
        process_.setProgram(ORV_UPDATER_BINARY);
        process_.setArguments(arguments);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config_.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(environment);
        process_.start();
        return &process_;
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
    EXPECT_FALSE(QFile::exists("/tmp/orvbrowser_update_pipe"));
}

}  // namespace
