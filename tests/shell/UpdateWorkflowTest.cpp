// The whole update through the real window, operations and update-service stand-in.
#include "tests/support/LoopbackPort.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/SecondUser.h"
#include "tests/support/UpdaterFolders.h"
#include "tools/package_signer/PackageSigner.h"
#include "tools/update_service_simulator/UpdateServiceSimulator.h"
#include "updater/services/download/OrvVersionUpdateOperation.h"
#include "updater/services/pipe/ReadPipeOperation.h"
#include "updater/services/process/PelProcessInfo.h"
#include "updater/shell/NetworkOperations.h"
#include "updater/shell/UpdateWindow.h"
#include "updater/versioncheck/OrvVersionCheckOperation.h"
#include "updater/views/StateView.h"
#include "updater/views/TextField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace orv {
namespace {

namespace fs = std::filesystem;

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

    // Serves a package of `size` bytes; `query` is added to its address, `adjust` changes the
    // offer.
    void serve(std::size_t size, const std::string& query = {},
               const std::function<void(sim::SimulatorOptions&)>& adjust = {}) {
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
            options.port = test::freePort();
            options.downloadUrl = "http://127.0.0.1:" + std::to_string(options.port) +
                                  "/packages/OrvBrowser-2.2.pkg" + query;
        }
        if (adjust) {
            adjust(options);
        }
        simulator_ = std::make_unique<sim::UpdateServiceSimulator>(options);
        std::string error;
        ASSERT_TRUE(simulator_->start(error)) << error;
        server_ = std::thread([this] { simulator_->run(); });
    }

    OrvAboutWindowController::Environment environment() {
        const std::string url = "http://127.0.0.1:" + std::to_string(simulator_->port());
        const std::string downloads = dir_.filePath("Downloads").toStdString();
        const std::string pipe = dir_.filePath("pipe").toStdString();
        auto e = OrvAboutWindowController::Environment::system(&linkedNetworkOperations);
        e.makeCheckOperation = [url, keys = signingKeys_, replyKeys = replyKeys_](
                                   ReportTarget<CheckObserver> observer,
                                   const std::string& version) {
            VersionCheckClient::Settings settings = VersionCheckClient::defaultSettings();
            settings.serviceUrl = url;
            settings.signingKeys = keys;
            settings.replyKeys = replyKeys;
            return std::make_unique<OrvVersionCheckOperation>(observer, version, settings);
        };
        const std::string cache = dir_.filePath("cache/OrvBrowser").toStdString();
        e.makeDownloadOperation = [downloads, cache](ReportTarget<DownloadObserver> observer,
                                                     const VersionInfo& record) {
            OrvVersionUpdateOperation::Settings settings;
            settings.verdict = PackageVerdict(record.size(), record.hash());
            settings.fileName = record.fileName();
            settings.downloadFolder = downloads;
            settings.cacheFolder = cache;
            return std::make_unique<OrvVersionUpdateOperation>(observer, record.versionURL(),
                                                               std::move(settings));
        };
        e.makePipeListener = [pipe](ReportTarget<PipeObserver> observer) {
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

    // Opens the window on the service as served now: it must show `shown`; an offer is then
    // downloaded to the end.
    void expectShownAndAnOfferDownloaded(const char* label, std::int32_t shown) {
        UpdateWindow updateWindow(environment());
        updateWindow.show();
        OrvAboutWindowController& controller = updateWindow.controller();
        ASSERT_TRUE(reaches(controller, shown)) << label << ": " << controller.updateState();
        if (shown == CheckUpdate) {
            updateWindow.installButton()->click();
            EXPECT_TRUE(reaches(controller, DownloadSuccessAppNotRunning)) << label;
        }
    }

    QTemporaryDir dir_;
    std::string package_;
    std::unique_ptr<sim::UpdateServiceSimulator> simulator_;
    std::thread server_;
    QString opened_;
    int terminations_ = 0;
    std::vector<std::string> signingKeys_;  // none: offers are not signed
    std::vector<std::string> replyKeys_;    // none: replies carry no proof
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

// The first attempt is cut at half way and leaves nothing in the download folder; Retry asks
// for the rest, which the same address then delivers whole (the drop counts the bytes of one
// response).
TEST_F(UpdateWorkflowTest, InterruptedDownloadEndsInRetryThatContinuesIt) {
    const std::size_t size = 2 * 1024 * 1024;
    ASSERT_NO_FATAL_FAILURE(serve(size, "?drop=" + std::to_string(size / 2)));
    UpdateWindow updateWindow(environment());
    updateWindow.show();
    OrvAboutWindowController& controller = updateWindow.controller();
    ASSERT_TRUE(reaches(controller, CheckUpdate));
    updateWindow.installButton()->click();
    ASSERT_TRUE(reaches(controller, DownloadFailed)) << controller.updateState();
    EXPECT_EQ(updateWindow.installButton()->text(), "IDS_BUTTON_RETRY");
    EXPECT_TRUE(updateWindow.installButton()->isEnabled());
    EXPECT_TRUE(QDir(dir_.filePath("Downloads")).entryList(QDir::Files | QDir::Hidden).isEmpty());

    updateWindow.installButton()->click();
    ASSERT_TRUE(reaches(controller, DownloadSuccessAppNotRunning)) << controller.updateState();
    QFile stored(dir_.filePath("Downloads/OrvBrowser-2.2.pkg"));
    QFile served(QString::fromStdString(package_));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly) && served.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), served.readAll());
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

// A package that does not match its offer ends in DownloadFailed with the download folder as it
// was: an older package of the same name keeps its bytes, and nothing else appears.
TEST_F(UpdateWorkflowTest, PackageFailingItsVerdictEndsInDownloadFailed) {
    const std::size_t size = 1024 * 1024 + 3;
    struct Case {
        const char* label;
        std::string query;
        std::function<void(sim::SimulatorOptions&)> adjust;
    };
    const Case cases[] = {
        {"short body", "?nolength=close&drop=500000", {}},
        {"wrong digest", "", [](sim::SimulatorOptions& o) { o.hash = std::string(64, 'e'); }},
        {"wrong size", "", [](sim::SimulatorOptions& o) { o.size = 1024 * 1024 + 4; }},
        {"204", "?status=204", {}},
    };
    for (const auto& c : cases) {
        for (const bool existing : {false, true}) {
            TearDown();
            const QString downloads = dir_.filePath("Downloads");
            QDir(downloads).removeRecursively();
            if (existing) {
                QDir().mkpath(downloads);
                std::ofstream(downloads.toStdString() + "/OrvBrowser-2.2.pkg") << "old package";
            }
            ASSERT_NO_FATAL_FAILURE(serve(size, c.query, c.adjust));
            UpdateWindow updateWindow(environment());
            updateWindow.show();
            OrvAboutWindowController& controller = updateWindow.controller();
            ASSERT_TRUE(reaches(controller, CheckUpdate)) << c.label;
            updateWindow.installButton()->click();
            ASSERT_TRUE(reaches(controller, DownloadFailed)) << c.label << " " << existing;
            EXPECT_EQ(updateWindow.installButton()->text(), "IDS_BUTTON_RETRY");
            const QStringList left = QDir(downloads).entryList(QDir::Files | QDir::Hidden);
            if (existing) {
                EXPECT_EQ(left, QStringList{"OrvBrowser-2.2.pkg"}) << c.label;
                QFile old(downloads + "/OrvBrowser-2.2.pkg");
                ASSERT_TRUE(old.open(QIODevice::ReadOnly));
                EXPECT_EQ(old.readAll(), "old package") << c.label;
            } else {
                EXPECT_TRUE(left.isEmpty()) << c.label;
            }
        }
    }
}

// With a signing key the offer is verified before the window shows it: a signed offer is
// downloaded and installed; an unsigned or wrongly signed one is a failed check, and a signed offer
// of a version that is not newer (a replayed old offer) is no offer.
TEST_F(UpdateWorkflowTest, SignedOffersAreVerifiedBeforeTheWindowShowsThem) {
    const fs::path keyFile = fs::path(dir_.path().toStdString()) / "signing.pem";
    ASSERT_TRUE(sim::PackageSigner::generate(keyFile.string()));
    signingKeys_ = {sim::PackageSigner::load(keyFile.string())->publicKeyBase64()};
    struct Case {
        const char* label;
        std::function<void(sim::SimulatorOptions&)> adjust;
        std::int32_t shown;
    };
    const std::string key = keyFile.string();
    const Case cases[] = {
        {"signed", [&](sim::SimulatorOptions& o) { o.signingKey = key; }, CheckUpdate},
        {"unsigned", {}, CheckFailed},
        {"signed wrongly",
         [&](sim::SimulatorOptions& o) {
             o.signingKey = key;
             o.signWrongly = true;
         },
         CheckFailed},
        {"signed for another version",
         [&](sim::SimulatorOptions& o) {
             o.signingKey = key;
             o.signedVersion = "2.2.1600.1";
         },
         CheckFailed},
        {"older offer replayed",
         [&](sim::SimulatorOptions& o) {
             o.signingKey = key;
             o.newVersion = "2.1.1600.400";
         },
         CheckNoNeedUpdate},
    };
    for (const auto& c : cases) {
        TearDown();
        ASSERT_NO_FATAL_FAILURE(serve(300000, {}, c.adjust));
        ASSERT_NO_FATAL_FAILURE(expectShownAndAnOfferDownloaded(c.label, c.shown));
    }
}

// The offer names the package, not the mirror: a signed offer whose mirror suggests the name of
// a file of the user's (Content-Disposition) leaves that file as it was and stores the package
// under the signed name.
TEST_F(UpdateWorkflowTest, AMirrorNamingAnotherFileLeavesItAndTheSignedNameHoldsThePackage) {
    const fs::path keyFile = fs::path(dir_.path().toStdString()) / "signing.pem";
    ASSERT_TRUE(sim::PackageSigner::generate(keyFile.string()));
    signingKeys_ = {sim::PackageSigner::load(keyFile.string())->publicKeyBase64()};
    const QString downloads = dir_.filePath("Downloads");
    QDir().mkpath(downloads);
    std::ofstream(downloads.toStdString() + "/thesis-final.pdf") << "my thesis";
    ASSERT_NO_FATAL_FAILURE(
        serve(300000, "?disposition=attachment%3B%20filename%3D%22thesis-final.pdf%22",
              [&](sim::SimulatorOptions& o) { o.signingKey = keyFile.string(); }));
    UpdateWindow updateWindow(environment());
    updateWindow.show();
    OrvAboutWindowController& controller = updateWindow.controller();
    ASSERT_TRUE(reaches(controller, CheckUpdate)) << controller.updateState();
    EXPECT_EQ(controller.info()->fileName(), "OrvBrowser-2.2.pkg");
    updateWindow.installButton()->click();
    ASSERT_TRUE(reaches(controller, DownloadSuccessAppNotRunning)) << controller.updateState();

    const QString stored = downloads + "/OrvBrowser-2.2.pkg";
    EXPECT_EQ(controller.destinationPackage(), stored);
    QFile thesis(downloads + "/thesis-final.pdf");
    ASSERT_TRUE(thesis.open(QIODevice::ReadOnly));
    EXPECT_EQ(thesis.readAll(), "my thesis");
    QFile package(stored);
    QFile served(QString::fromStdString(package_));
    ASSERT_TRUE(package.open(QIODevice::ReadOnly) && served.open(QIODevice::ReadOnly));
    EXPECT_EQ(package.readAll(), served.readAll());
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"OrvBrowser-2.2.pkg", "thesis-final.pdf"}));

    updateWindow.installButton()->click();
    EXPECT_EQ(opened_, stored);
}

// Sizes are 64-bit end to end: a signed offer of 3 GiB is offered, and the download's progress
// line counts in its real size; a signed "Size" of -1 is a failed check, not an offer without a
// size limit.
TEST_F(UpdateWorkflowTest, AThreeGibibyteSignedOfferIsOffered) {
    const fs::path keyFile = fs::path(dir_.path().toStdString()) / "signing.pem";
    ASSERT_TRUE(sim::PackageSigner::generate(keyFile.string()));
    signingKeys_ = {sim::PackageSigner::load(keyFile.string())->publicKeyBase64()};
    constexpr std::int64_t kThreeGiB = 3LL << 30;
    // The mirror stalls after its first bytes, long enough to read the line.
    ASSERT_NO_FATAL_FAILURE(
        serve(300000, "?stall=100000&stallms=5000", [&](sim::SimulatorOptions& o) {
            o.signingKey = keyFile.string();
            o.size = kThreeGiB;
        }));
    {
        UpdateWindow updateWindow(environment());
        updateWindow.show();
        OrvAboutWindowController& controller = updateWindow.controller();
        ASSERT_TRUE(reaches(controller, CheckUpdate)) << controller.updateState();
        EXPECT_EQ(controller.info()->size(), std::uint64_t(kThreeGiB));
        EXPECT_TRUE(updateWindow.installButton()->isEnabled());
        updateWindow.installButton()->click();
        const TextField* progress = controller.stateView()->downloadProgress();
        EXPECT_TRUE(
            test::processEventsUntil([&] { return progress->stringValue().contains(" / 3072MB("); },
                                     std::chrono::seconds(4)))
            << progress->stringValue().toStdString();
        EXPECT_EQ(controller.updateState(), StartDownload);
    }
    TearDown();
    ASSERT_NO_FATAL_FAILURE(serve(300000, {}, [&](sim::SimulatorOptions& o) {
        o.signingKey = keyFile.string();
        o.size = -1;
    }));
    UpdateWindow updateWindow(environment());
    updateWindow.show();
    ASSERT_TRUE(reaches(updateWindow.controller(), CheckFailed))
        << updateWindow.controller().updateState();
}

// With a reply key the window shows only what a freshly proved reply says: a reply whose proof is
// missing, over another exchange's nonce (a replayed reply) or over another body is a failed
// check, whether it offers an update or says there is none.
TEST_F(UpdateWorkflowTest, WithAReplyKeyOnlyFreshRepliesReachTheWindow) {
    const fs::path keyFile = fs::path(dir_.path().toStdString()) / "reply.pem";
    ASSERT_TRUE(sim::PackageSigner::generate(keyFile.string()));
    replyKeys_ = {sim::PackageSigner::load(keyFile.string())->publicKeyBase64()};
    using Proof = sim::SimulatorOptions::ReplyProofMode;
    struct Case {
        const char* label;
        bool offer;
        Proof proof;
        std::int32_t shown;
    };
    const Case cases[] = {
        {"no update, fresh", false, Proof::Fresh, CheckNoNeedUpdate},
        {"no update, no proof", false, Proof::None, CheckFailed},
        {"no update, another exchange's proof", false, Proof::Stale, CheckFailed},
        {"no update, proof over another body", false, Proof::OtherBody, CheckFailed},
        {"offer, fresh", true, Proof::Fresh, CheckUpdate},
        {"offer, no proof", true, Proof::None, CheckFailed},
        {"offer, another exchange's proof", true, Proof::Stale, CheckFailed},
    };
    for (const auto& c : cases) {
        TearDown();
        ASSERT_NO_FATAL_FAILURE(serve(300000, {}, [&](sim::SimulatorOptions& o) {
            o.replyKey = keyFile.string();
            o.replyProof = c.proof;
            if (!c.offer) {
                o.flags = 0;
            }
        }));
        ASSERT_NO_FATAL_FAILURE(expectShownAndAnOfferDownloaded(c.label, c.shown));
    }
}

// Threads of this process.
std::size_t threadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// Hands the pipe listener's reports on to the controller and counts them.
class SignalCounter : public QObject, public PipeObserver {
    Q_OBJECT
  public:
    explicit SignalCounter(OrvAboutWindowController*& controller) : controller_(controller) {}
    std::atomic<int> handled{0};
    void finishReadPipe(const QString& message) override {
        controller_->finishReadPipe(message);
        ++handled;
    }

  private:
    OrvAboutWindowController*& controller_;
};

// One signal as the browser sends it, retried while the listener is between two reads.
bool signalOnce(const std::string& pipe, std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

TEST_F(UpdateWorkflowTest, FloodOfSignalsWhileTheServiceStallsRunsOneCheck) {
    sim::SimulatorOptions options;
    options.flags = 0;
    options.checkStallSeconds = 120;  // until stop()
    options.record = dir_.filePath("requests.jsonl").toStdString();
    simulator_ = std::make_unique<sim::UpdateServiceSimulator>(options);
    std::string error;
    ASSERT_TRUE(simulator_->start(error)) << error;
    server_ = std::thread([this] { simulator_->run(); });

    // The first check fails at once (nothing listens on port 1): the window is idle.
    auto serviceUrl = std::make_shared<std::string>("http://127.0.0.1:1");
    OrvAboutWindowController* target = nullptr;
    SignalCounter counter(target);
    auto e = environment();
    const std::string pipe = dir_.filePath("pipe").toStdString();
    e.makePipeListener = [&counter, pipe](ReportTarget<PipeObserver>) {
        return std::make_unique<ReadPipeOperation>(&counter, pipe);
    };
    e.makeCheckOperation = [serviceUrl](ReportTarget<CheckObserver> observer,
                                        const std::string& version) {
        VersionCheckClient::Settings settings = VersionCheckClient::defaultSettings();
        settings.serviceUrl = *serviceUrl;
        // The stalled check must outlast the whole flood, however slow the machine.
        settings.transport.idleTimeout = std::chrono::minutes(3);
        settings.transport.deadline = std::chrono::minutes(3);
        return std::make_unique<OrvVersionCheckOperation>(observer, version, settings);
    };
    UpdateWindow updateWindow(std::move(e));
    updateWindow.show();
    OrvAboutWindowController& controller = updateWindow.controller();
    target = &controller;
    ASSERT_TRUE(reaches(controller, CheckFailed)) << controller.updateState();
    *serviceUrl = "http://127.0.0.1:" + std::to_string(simulator_->port());

    const std::size_t threadsBefore = threadCount();
    constexpr int kSignals = 2000;
    std::atomic<int> sent{0};
    std::thread browser([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Each signal is sent once the one before has been handled, so that none merge.
        for (int i = 0; i < kSignals && signalOnce(pipe, deadline); ++i) {
            while (counter.handled.load() <= i && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            ++sent;
        }
    });
    // The offscreen platform warns on every raise.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    std::size_t mostThreads = 0;
    test::processEventsUntil(
        [&] {
            mostThreads = std::max(mostThreads, threadCount());
            return sent.load() == kSignals;
        },
        std::chrono::seconds(150));
    browser.join();
    qInstallMessageHandler(previous);
    ASSERT_EQ(sent.load(), kSignals);
    EXPECT_EQ(counter.handled.load(), kSignals);

    // Besides the one stalled check, a thread or two may come and go (the browser's).
    EXPECT_LE(mostThreads, threadsBefore + 3);
    EXPECT_EQ(controller.updateState(), CheckFailed);
    std::ifstream record(options.record);
    const auto requests = std::count(std::istreambuf_iterator<char>(record), {}, '\n');
    EXPECT_EQ(requests, 1);

    // The stalled check answers for all of them.
    simulator_->stop();
    EXPECT_TRUE(reaches(controller, CheckNoNeedUpdate)) << controller.updateState();
}

// On a shared machine, a browser of another user is not this user's: the finished download does
// not ask to quit it. The updater's own question (the process table, not a stand-in answer) is
// asked once with another user's browser running and once with this user's.
TEST_F(UpdateWorkflowTest, OnlyABrowserOfThisUserIsAskedToQuit) {
    const auto other = test::secondUser();
    if (!other) {
        GTEST_SKIP() << test::kNoSecondUserReason;
    }
    if (isProcessRunning("OrvBrowser")) {
        GTEST_SKIP() << "a browser of this user runs on this machine";
    }
    struct Case {
        const char* what;
        QStringList browser;  // how it is started
        std::int32_t state;
    };
    const QString standIn = ORV_BROWSER_STANDIN;
    const Case cases[] = {
        {"another user's browser",
         {"setpriv", "--reuid=" + QString::number(other->uid),
          "--regid=" + QString::number(other->gid), "--clear-groups", "--", standIn, "--stay"},
         DownloadSuccessAppNotRunning},
        {"this user's browser", {standIn, "--stay"}, DownloadSuccessAppRunning},
    };
    for (const Case& c : cases) {
        QProcess browser;
        browser.start(c.browser.front(), c.browser.mid(1));
        ASSERT_TRUE(browser.waitForReadyRead(10000)) << c.what;  // "staying"
        ASSERT_NO_FATAL_FAILURE(serve(64 * 1024));
        auto e = environment();
        e.isBrowserRunning = OrvAboutWindowController::Environment::system().isBrowserRunning;
        UpdateWindow updateWindow(std::move(e));
        updateWindow.show();
        OrvAboutWindowController& controller = updateWindow.controller();
        ASSERT_TRUE(reaches(controller, CheckUpdate)) << c.what;
        updateWindow.installButton()->click();
        EXPECT_TRUE(reaches(controller, c.state)) << c.what << ": " << controller.updateState();
        test::stopChild(browser);
        simulator_->stop();
        server_.join();
    }
}

}  // namespace
}  // namespace orv

#include "UpdateWorkflowTest.moc"
