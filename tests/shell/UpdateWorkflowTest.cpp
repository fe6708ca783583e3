// The whole update through the real window, operations and update-service stand-in.
#include "tests/support/QtTestSupport.h"
#include "tools/update_service_simulator/UpdateServiceSimulator.h"
#include "updater/services/OrvVersionUpdateOperation.h"
#include "updater/services/ReadPipeOperation.h"
#include "updater/shell/UpdateWindow.h"
#include "updater/versioncheck/OrvVersionCheckOperation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace orv {
namespace {

class UpdateWorkflowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::application<QApplication>(); }

    void TearDown() override {
        if (simulator_) {
            simulator_->stop();
        }
        if (server_.joinable()) {
            server_.join();
        }
    }

    // Serves a package of `size` bytes; `query` is added to its address.
    void serve(std::size_t size, const std::string& query = {}) {
        package_ = dir_.filePath("OrvBrowser-2.2.pkg").toStdString();
        std::ofstream out(package_, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) {
            out.put(static_cast<char>(i * 7));
        }
        out.close();
        sim::SimulatorOptions options;
        options.package = package_;
        options.newVersion = "2.2.1700.400";
        if (!query.empty()) {
            // The same offer; only the address of the package changes.
            options.port = freePort();
            options.downloadUrl = "http://127.0.0.1:" + std::to_string(options.port) +
                                  "/packages/OrvBrowser-2.2.pkg" + query;
        }
        simulator_ = std::make_unique<sim::UpdateServiceSimulator>(options);
        std::string error;
        ASSERT_TRUE(simulator_->start(error)) << error;
        server_ = std::thread([this] { simulator_->run(); });
    }

    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    OrvAboutWindowController::Environment environment() {
        const std::string url = "http://127.0.0.1:" + std::to_string(simulator_->port());
        const std::string downloads = dir_.filePath("Downloads").toStdString();
        const std::string pipe = dir_.filePath("pipe").toStdString();
        auto e = OrvAboutWindowController::Environment::system();
        e.makeCheckOperation = [url](QObject* observer, const std::string& version) {
            VersionCheckClient::Settings settings = VersionCheckClient::defaultSettings();
            settings.serviceUrl = url;
            return std::make_unique<OrvVersionCheckOperation>(observer, version, settings);
        };
        e.makeDownloadOperation = [downloads](QObject* observer, const std::string& address) {
            return std::make_unique<OrvVersionUpdateOperation>(observer, address, 30.0, downloads);
        };
        e.makePipeListener = [pipe](QObject* observer) {
            return std::make_unique<ReadPipeOperation>(observer, pipe);
        };
        e.isBrowserRunning = [] { return false; };
        e.storedVersion = [] { return QString("2.1.1620.400"); };
        e.openWithFileManager = [this](const QString& path) {
            opened_ = path;
            return true;
        };
        e.terminate = [this] { ++terminations_; };
        e.exitAtOnce = [] {};
        return e;
    }

    // Runs the event loop until the window shows `state`.
    static bool reaches(const OrvAboutWindowController& controller, std::int32_t state) {
        return test::processEventsUntil([&] { return controller.updateState() == state; },
                                        std::chrono::seconds(20));
    }

    QTemporaryDir dir_;
    std::string package_;
    std::unique_ptr<sim::UpdateServiceSimulator> simulator_;
    std::thread server_;
    QString opened_;
    int terminations_ = 0;
};

TEST_F(UpdateWorkflowTest, ChecksDownloadsVerifiesAndInstalls) {
    ASSERT_NO_FATAL_FAILURE(serve(3 * 1024 * 1024 + 17));
    UpdateWindow updateWindow(environment());
    updateWindow.show();
    OrvAboutWindowController& controller = updateWindow.controller();
    ASSERT_TRUE(reaches(controller, CheckUpdate)) << controller.updateState();
    EXPECT_EQ(controller.info()->version(), "2.2.1700.400");
    EXPECT_TRUE(updateWindow.installButton()->isEnabled());

    updateWindow.installButton()->click();
    ASSERT_TRUE(reaches(controller, DownloadSuccessAppNotRunning)) << controller.updateState();
    const QString stored = dir_.filePath("Downloads/OrvBrowser-2.2.pkg");
    EXPECT_EQ(controller.destinationPackage(), stored);

    updateWindow.installButton()->click();
    EXPECT_EQ(controller.updateState(), Installing);
    EXPECT_EQ(opened_, stored);
    EXPECT_EQ(terminations_, 1);
}

TEST_F(UpdateWorkflowTest, InterruptedDownloadEndsInRetryAndLeavesNoPackage) {
    ASSERT_NO_FATAL_FAILURE(serve(2 * 1024 * 1024, "?drop=1000000"));
    UpdateWindow updateWindow(environment());
    updateWindow.show();
    OrvAboutWindowController& controller = updateWindow.controller();
    ASSERT_TRUE(reaches(controller, CheckUpdate));
    updateWindow.installButton()->click();
    ASSERT_TRUE(reaches(controller, DownloadFailed)) << controller.updateState();
    EXPECT_EQ(updateWindow.installButton()->text(), "IDS_BUTTON_RETRY");
    EXPECT_TRUE(updateWindow.installButton()->isEnabled());
    EXPECT_TRUE(QDir(dir_.filePath("Downloads")).entryList(QDir::Files).isEmpty());
}

TEST_F(UpdateWorkflowTest, ClosingDuringADownloadStopsItWithoutLeftovers) {
    ASSERT_NO_FATAL_FAILURE(serve(2 * 1024 * 1024, "?stall=1000000&stallms=3000"));
    {
        UpdateWindow updateWindow(environment());
        updateWindow.show();
        OrvAboutWindowController& controller = updateWindow.controller();
        ASSERT_TRUE(reaches(controller, CheckUpdate));
        updateWindow.installButton()->click();
        ASSERT_EQ(controller.updateState(), StartDownload);
        // Let the transfer reach its stall.
        test::processEventsUntil([] { return false; }, std::chrono::milliseconds(500));
    }
    EXPECT_TRUE(QDir(dir_.filePath("Downloads")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace orv
