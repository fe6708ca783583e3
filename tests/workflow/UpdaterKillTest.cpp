// Durable before announced: the updater killed (SIGKILL) at random moments through the download,
// the verification and the publishing of the package never leaves a partial or empty file under
// the package's name, keeps at most one partial file in its cache, and a relaunch finishes the
// update. The updater runs as a process of its own (tests/accessibility/UpdaterAtService.cpp with
// --download: the real window and operations, pressing Download as a person would) against the
// update-service stand-in, with its folders on the build tree's disk.
#include "tests/support/ChildSignal.h"
#include "tools/update_service_simulator/UpdateServiceSimulator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 50;
constexpr const char* kPackageName = "OrvBrowser-2.2.1700.400.pkg";
// Large enough that kills fall in the download, the verification and the publishing alike, small
// enough that fifty rounds stay within the bound under the sanitizers too.
constexpr std::size_t kPackageSize = 8 * 1024 * 1024;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Names in `folder`, hidden ones too; none when it does not exist.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t partialFilesIn(const fs::path& folder) {
    std::size_t count = 0;
    for (const std::string& name : namesIn(folder)) {
        count += name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0;
    }
    return count;
}

class UpdaterKillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // On the disk the build lives on, not a memory file system: syncing costs what it does
        // for a user, and the publishing takes its real time.
        ASSERT_TRUE(root_.isValid());
        home_ = fs::path(root_.path().toStdString());
        fs::create_directories(home_ / "config");
        fs::create_directories(home_ / "runtime");
        fs::permissions(home_ / "runtime", fs::perms::owner_all);
        package_.resize(kPackageSize);
        std::mt19937_64 bytes(7);
        for (std::size_t i = 0; i + 8 <= package_.size(); i += 8) {
            const std::uint64_t value = bytes();
            std::memcpy(&package_[i], &value, 8);
        }
        const fs::path served = home_ / "served";
        fs::create_directories(served);
        std::ofstream(served / kPackageName, std::ios::binary) << package_;

        sim::SimulatorOptions options;
        options.package = (served / kPackageName).string();
        options.newVersion = "2.2.1700.400";
        simulator_ = std::make_unique<sim::UpdateServiceSimulator>(options);
        std::string error;
        ASSERT_TRUE(simulator_->start(error)) << error;
        server_ = std::thread([this] { simulator_->run(); });
    }

    void TearDown() override {
        if (updater_ && updater_->state() != QProcess::NotRunning) {
            test::signalChild(pid_t(updater_->processId()), SIGKILL);
            updater_->waitForFinished(10000);
        }
        if (simulator_) {
            simulator_->stop();
        }
        if (server_.joinable()) {
            server_.join();
        }
    }

    fs::path downloads() const { return home_ / "Downloads"; }
    fs::path cache() const { return home_ / "cache" / "OrvBrowser"; }

    // Starts the updater; false when it did not start.
    bool start() {
        updater_ = std::make_unique<QProcess>();
        updater_->setProgram(ORV_UPDATER_AT_SERVICE);
        updater_->setArguments(
            {QString("http://127.0.0.1:%1").arg(simulator_->port()), "2.1.1620.400", "--download"});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home_.string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home_ / "config").string()));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString((home_ / "cache").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((home_ / "runtime").string()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("XDG_DOWNLOAD_DIR");
        updater_->setProcessEnvironment(environment);
        updater_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        updater_->start();
        return updater_->waitForStarted(10000);
    }

    // Lets the updater run to its end: true when it says the package is ready.
    bool runToTheEnd() {
        return start() && updater_->waitForFinished(120000) &&
               updater_->exitStatus() == QProcess::NormalExit && updater_->exitCode() == 0;
    }

    // What the download folder may hold at any moment: nothing, or the exact package.
    ::testing::AssertionResult holdsNothingOrThePackage() const {
        const std::vector<std::string> names = namesIn(downloads());
        if (names.empty()) {
            return ::testing::AssertionSuccess();
        }
        if (names != std::vector<std::string>{kPackageName}) {
            std::ostringstream list;
            for (const auto& name : names) {
                list << " '" << name << "'";
            }
            return ::testing::AssertionFailure() << "the download folder holds" << list.str();
        }
        const std::string stored = readFile(downloads() / kPackageName);
        if (stored != package_) {
            return ::testing::AssertionFailure()
                   << "the package's name holds " << stored.size() << " bytes that are not it";
        }
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir root_{QDir::currentPath() + "/updater-kill-XXXXXX"};
    fs::path home_;
    std::string package_;
    std::unique_ptr<sim::UpdateServiceSimulator> simulator_;
    std::thread server_;
    std::unique_ptr<QProcess> updater_;
};

TEST_F(UpdaterKillTest, KilledAnywhereItLeavesNothingOrThePackageAndARelaunchFinishes) {
    // One undisturbed run measures when the download starts (the partial file appears) and when
    // the updater ends; the kills fall between the two.
    QElapsedTimer clock;
    ASSERT_TRUE(start());
    clock.start();
    qint64 downloadStarts = -1;
    while (!updater_->waitForFinished(1)) {
        if (downloadStarts < 0 && partialFilesIn(cache()) > 0) {
            downloadStarts = clock.elapsed();
        }
        ASSERT_LT(clock.elapsed(), 120000) << "the undisturbed run does not end";
    }
    const qint64 ends = clock.elapsed();
    ASSERT_EQ(updater_->exitCode(), 0);
    ASSERT_TRUE(holdsNothingOrThePackage());
    ASSERT_EQ(namesIn(downloads()), std::vector<std::string>{kPackageName});
    const qint64 from = std::max<qint64>(0, downloadStarts < 0 ? 0 : downloadStarts * 4 / 5);
    const qint64 span = std::max<qint64>(1, ends - from);

    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> within(0.0, 1.0);
    int nothing = 0, partialOnly = 0, published = 0, endedFirst = 0;
    QElapsedTimer budget;
    budget.start();
    for (int kill = 0; kill < kKills; ++kill) {
        ASSERT_LT(budget.elapsed(), 400000) << "only " << kill << " kills in the time allowed";
        // Every other round starts with the earlier copy of the package in the download folder.
        if (kill % 2 == 0) {
            fs::remove_all(downloads());
        }
        // Stratified: one moment in each of kKills equal slices of the span.
        const auto at = from + qint64((kill + within(random)) * double(span) / kKills);
        ASSERT_TRUE(start());
        QThread::usleep(static_cast<unsigned long>(at) * 1000);
        if (!test::signalChild(pid_t(updater_->processId()), SIGKILL)) {
            ++endedFirst;  // it had ended already
        }
        ASSERT_TRUE(updater_->waitForFinished(10000));
        const std::string where = "kill " + std::to_string(kill) + " at " + std::to_string(at) +
                                  " ms of " + std::to_string(ends) + " (seed " +
                                  std::to_string(seed) + ")";

        EXPECT_TRUE(holdsNothingOrThePackage()) << where;
        EXPECT_LE(partialFilesIn(cache()), 1u) << where;
        if (kill % 2 == 0) {
            // Where the kill fell, as what it left shows.
            const bool package = !namesIn(downloads()).empty();
            published += package;
            partialOnly += !package && partialFilesIn(cache()) > 0;
            nothing += !package && partialFilesIn(cache()) == 0;
        }

        ASSERT_TRUE(runToTheEnd()) << "the relaunch after " << where;
        EXPECT_EQ(namesIn(downloads()), std::vector<std::string>{kPackageName}) << where;
        EXPECT_EQ(readFile(downloads() / kPackageName), package_) << where;
        EXPECT_EQ(partialFilesIn(cache()), 0u) << where;
    }
    std::printf(
        "%d kills over %lld ms from %lld ms (seed %u); of those into an empty download "
        "folder %d came before the download, %d left the partial file only, %d the "
        "published package; %d came after the updater had ended\n",
        kKills, static_cast<long long>(span), static_cast<long long>(from), seed, nothing,
        partialOnly, published, endedFirst);
}

}  // namespace
}  // namespace orv
