/*
 * Drives an update window's controller through its states and checks its buttons, its texts and
 * its calls to the outside. A fixture builds a real widget with two buttons and hands the
 * controller an environment of fakes that record calls into shared counters. The fake operations
 * do no work and report nothing, so a test plays their part by calling the controller's finish and
 * progress methods itself, in the order a real run would: check result, button press, package
 * path, download result. Clock, browser and opener answers are fixture fields that the fakes read
 * at call time. The last test exercises the window's close key without a controller.
 */
#include "tests/support/QtTestSupport.h"
#include "updater/shell/CustomizedContentView.h"
#include "updater/shell/OrvAboutWindowController.h"
#include "updater/views/ProgressIndicator.h"
#include "updater/views/StateView.h"
#include "updater/views/TextField.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace orv {
namespace {

// An operation that only records that it was created.
class InertOperation : public Operation {
  public:
    // Reports nothing back, so the controller stays in its current state until the test delivers a
    // result by hand.
    void main() override {}
};

// What the controller asked of its environment since the last SetUp. It is a plain value, so
// assigning an empty one clears every record at once.
struct Calls {
    std::vector<std::string> checks;     // versions
    std::vector<std::string> downloads;  // addresses
    std::vector<VersionInfo> downloadRecords;
    int pipeListeners = 0;
    // Exits count calls to exitAtOnce and terminations count calls to terminate. They are kept
    // apart because tests check which of the two ways of ending the controller chose.
    int exits = 0;
    int terminations = 0;
    // Paths are recorded even when the fake then reports failure, so a test can see that an opener
    // was tried before the next one.
    std::vector<QString> fileManager;
    std::vector<QString> defaultApplication;
};

// Member functions and fields are shared by the tests below. A test sets the answer fields first,
// then moves the controller with driveTo or direct calls, then reads calls_ and the widgets.
class ControllerTest : public ::testing::Test {
  protected:
    // Widgets need an existing QApplication, so it is obtained before the first SetUp builds a
    // window.
    static void SetUpTestSuite() { test::application<QApplication>(); }

    // Also called again inside table tests to start from a fresh window.
    void SetUp() override {
        // The controller holds raw pointers to the window and its buttons, so the old controller
        // has to go before the old window on a repeated call.
        controller_.reset();
        window_.reset();
        // Clears the old controller's calls before the new one starts, since awakeFromNib already
        // records a listener and a check. The clock now_ is not reset here, so a table test that
        // moves it carries the change into its next row.
        calls_ = {};
        browserRunning_ = false;
        fileManagerWorks_ = true;
        defaultApplicationWorks_ = true;
        window_ = std::make_unique<CustomizedContentView>();
        // These sizes already follow the layout rule: the action button ends at 386 + 64 = 450,
        // which is 20 short of 470, and Cancel ends at 296 + 80 = 376, which is 10 before the
        // action button.
        window_->resize(470, 292);
        cancel_ = new QPushButton(window_.get());
        install_ = new QPushButton(window_.get());
        cancel_->setGeometry(296, 246, 80, 30);
        install_->setGeometry(386, 246, 64, 30);
        install_->setEnabled(false);
        controller_ = std::make_unique<OrvAboutWindowController>(window_.get(), cancel_, install_,
                                                                 environment());
        // Starts the pipe listener and the first check, so every test begins in StartCheck with
        // one of each recorded.
        controller_->awakeFromNib();
    }

    void TearDown() override {
        controller_.reset();
        window_.reset();
    }

    // The lambdas capture the fixture and read its fields when called, so a test may change an
    // answer after the controller was built. The fixture must outlive any controller that uses
    // them.
    OrvAboutWindowController::Environment environment() {
        OrvAboutWindowController::Environment e;
        // The report target is ignored: no result comes from the operation, and the test calls
        // finishCheck instead. The entry marks that the operation was created, not that it ran.
        e.makeCheckOperation = [this](ReportTarget<CheckObserver>, const std::string& version) {
            calls_.checks.push_back(version);
            return std::make_unique<InertOperation>();
        };
        e.makeDownloadOperation = [this](ReportTarget<DownloadObserver>,
                                         const VersionInfo& record) {
            calls_.downloads.push_back(record.versionURL());
            // Copies the whole record as well as its address, so a test can prove that size, hash
            // and signature reach the download unchanged.
            calls_.downloadRecords.push_back(record);
            return std::make_unique<InertOperation>();
        };
        e.makePipeListener = [this](ReportTarget<PipeObserver>) {
            ++calls_.pipeListeners;
            return std::make_unique<InertOperation>();
        };
        e.isBrowserRunning = [this] { return browserRunning_; };
        e.currentTime = [this] { return now_; };
        e.storedVersion = [] { return QString("2.1.1620.400"); };
        e.openWithFileManager = [this](const QString& path) {
            calls_.fileManager.push_back(path);
            return fileManagerWorks_;
        };
        e.openWithDefaultApplication = [this](const QString& path, QObject*,
                                              std::function<void(bool)> done) {
            calls_.defaultApplication.push_back(path);
            // Answers inside the call, so a test can look at the outcome right after the button
            // press without running the event loop.
            done(defaultApplicationWorks_);
        };
        // Counting instead of leaving the process lets the test go on and inspect the window
        // afterwards.
        e.exitAtOnce = [this] { ++calls_.exits; };
        e.terminate = [this] { ++calls_.terminations; };
        return e;
    }

    // The two flags are independent, so the contradictory pair of an error with a new version can
    // be built too. Size, hash and signature are left unset; tests that need them set them on the
    // returned copy.
    static VersionInfo record(bool connectionError, bool newVersion) {
        VersionInfo info;
        info.setIsConnectionError(connectionError);
        info.setHasNewVersion(newVersion);
        info.setVersion("2.2.1700.400");
        info.setVersionURL("http://127.0.0.1:1/packages/orv.pkg");
        info.setDescription("http://127.0.0.1:1/notes.html");
        return info;
    }

    // A package on disk and an offered update that describes it.
    QString writePackage(const std::string& contents, std::uint64_t announcedSize) {
        const QString path = dir_.filePath("orv.pkg");
        // The temporary stream closes at the end of this statement, so the contents are on disk
        // before the update is announced. A later call in the same test overwrites the file,
        // because dir_ survives SetUp.
        std::ofstream(path.toStdString(), std::ios::binary) << contents;
        VersionInfo info = record(false, true);
        info.setSize(announcedSize);
        info.setHash(std::string(64, 'a'));  // the download operation checks it, not the controller
        // Announcing the record puts the controller in CheckUpdate, so the caller can press the
        // action button next without another check result.
        controller_->finishCheck(info);
        return path;
    }

    // Drives the controller into `state` through its public reactions.
    void driveTo(std::int32_t state) {
        // Assumes a controller fresh from SetUp. Later states recurse through the earlier ones, so
        // reaching Installing runs a check, a download and two button presses, and these leave
        // their entries in calls_.
        switch (state) {
            case StartCheck:
                // Nothing to do: SetUp has already started the check. Called from a later state,
                // this would not lead back.
                return;
            case CheckFailed:
                return controller_->finishCheck(record(true, false));
            case CheckUpdate:
                return controller_->finishCheck(record(false, true));
            case CheckNoNeedUpdate:
                return controller_->finishCheck(record(false, false));
            case StartDownload:
                // The button starts a download only when an update is on offer, so that offer has
                // to come first.
                driveTo(CheckUpdate);
                return controller_->installButtonPressed();
            case DownloadFailed:
                driveTo(StartDownload);
                return controller_->finishDownload(false);
            case DownloadSuccessAppRunning:
            case DownloadSuccessAppNotRunning: {
                // Has to be set before finishDownload, which picks between the two success states
                // from this answer. The value stays until the next SetUp.
                browserRunning_ = state == DownloadSuccessAppRunning;
                const QString path = writePackage("package", 7);
                controller_->installButtonPressed();
                // The path must arrive between the button press and the successful finish; without
                // it the same finish would end in DownloadFailed.
                controller_->finishPackage(path);
                return controller_->finishDownload(true);
            }
            case Installing:
                driveTo(DownloadSuccessAppNotRunning);
                return controller_->installButtonPressed();
            default:
                // FAIL returns from driveTo only. The calling test runs on, so some tests also
                // assert the state they reached.
                FAIL() << "cannot reach state " << state;
        }
    }

    QTemporaryDir dir_;
    Calls calls_;
    bool browserRunning_ = false;
    bool fileManagerWorks_ = true;
    bool defaultApplicationWorks_ = true;
    // In seconds. Tests advance it by hand, which makes the times and speeds in the progress line
    // exact.
    std::int32_t now_ = 1000;
    std::unique_ptr<CustomizedContentView> window_;
    // Both buttons are children of window_, which deletes them; these pointers dangle once the
    // window is reset.
    QPushButton* cancel_ = nullptr;
    QPushButton* install_ = nullptr;
    // Declared after the window so that it would be destroyed first even without TearDown.
    std::unique_ptr<OrvAboutWindowController> controller_;
};

TEST_F(ControllerTest, StartListensChecksOnceAndShowsStartCheck) {
    EXPECT_EQ(calls_.pipeListeners, 1);
    ASSERT_EQ(calls_.checks.size(), 1u);
    EXPECT_EQ(calls_.checks[0], "2.1.1620.400");
    EXPECT_EQ(controller_->updateState(), StartCheck);
    EXPECT_EQ(install_->text(), "IDS_BUTTON_UPDATE");
    EXPECT_EQ(cancel_->text(), "IDS_BUTTON_CANCEL");
    EXPECT_EQ(window_->windowTitle(), "IDS_TITLE");
    EXPECT_FALSE(install_->isEnabled());
}

// The check's network set-up does not compete with the window's first frame.
TEST_F(ControllerTest, TheCheckRunsOnlyOnceTheWindowHasBeenPainted) {
    // Atomic because the paint is noted on the GUI thread while the operation runs on a worker.
    struct Started {
        std::atomic<bool> painted{false};
        std::atomic<bool> ran{false};
        std::atomic<bool> ranAfterPaint{false};
    };
    class NotingOperation : public Operation {
      public:
        explicit NotingOperation(Started& started) : started_(started) {}
        void main() override {
            // Stored before `ran`: the test waits for `ran` and then reads this flag, so the
            // reverse order could let it read too early.
            started_.ranAfterPaint = started_.painted.load();
            started_.ran = true;
        }

      private:
        Started& started_;
    };
    class PaintWatch : public QObject {
      public:
        explicit PaintWatch(Started& started) : started_(started) {}
        bool eventFilter(QObject* /*watched*/, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                started_.painted = true;
            }
            // Only watches; returning true would swallow the event and the window would never be
            // painted.
            return false;
        }

      private:
        Started& started_;
    };
    Started started;
    PaintWatch watch(started);
    window_->installEventFilter(&watch);
    OrvAboutWindowController::Environment e = environment();
    e.makeCheckOperation = [&started](ReportTarget<CheckObserver>, const std::string&) {
        return std::make_unique<NotingOperation>(started);
    };
    controller_ =
        std::make_unique<OrvAboutWindowController>(window_.get(), cancel_, install_, std::move(e));
    controller_->awakeFromNib();
    // Time enough for a queued operation to have started on its worker.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The window is not shown yet and no events were processed, so an operation seen here would
    // have started straight from awakeFromNib.
    EXPECT_FALSE(started.ran);

    window_->show();
    ASSERT_TRUE(test::processEventsUntil([&started] { return started.ran.load(); }));
    EXPECT_TRUE(started.ranAfterPaint);
    // The controller is a fixture member and would outlive this function, while its operation
    // refers to the local `started`. It is therefore destroyed first.
    controller_.reset();
    window_->removeEventFilter(&watch);
}

TEST_F(ControllerTest, CheckResultSetsStateAndActionButton) {
    struct Case {
        bool connectionError, newVersion;
        std::int32_t state;
        bool enabled;
        QString title;
    };
    // The second row shows the precedence: a connection error wins over an announced new version,
    // and the button stays disabled.
    const std::vector<Case> cases = {
        {true, false, CheckFailed, false, "IDS_BUTTON_UPDATE"},
        {true, true, CheckFailed, false, "IDS_BUTTON_UPDATE"},
        {false, true, CheckUpdate, true, "IDS_BUTTON_DOWNLOAD"},
        {false, false, CheckNoNeedUpdate, false, "IDS_BUTTON_DOWNLOAD"},
    };
    // Results replace one another in any state.
    for (const Case& c : cases) {
        controller_->finishCheck(record(c.connectionError, c.newVersion));
        EXPECT_EQ(controller_->updateState(), c.state) << c.connectionError << c.newVersion;
        EXPECT_EQ(install_->isEnabled(), c.enabled) << c.state;
        EXPECT_EQ(install_->text(), c.title) << c.state;
        // The record is kept even when it reports a failed check.
        ASSERT_TRUE(controller_->info().has_value());
        EXPECT_EQ(controller_->info()->isConnectionError(), c.connectionError);
    }
}

TEST_F(ControllerTest, PipeSignalChecksAgainOnlyWhenIdle) {
    // StartCheck is not idle, because the check begun by awakeFromNib is still unanswered. The
    // idle states are the two check results without an offer and the failed download.
    const std::vector<std::pair<std::int32_t, bool>> cases = {
        {StartCheck, false},
        {CheckFailed, true},
        {CheckUpdate, false},
        {CheckNoNeedUpdate, true},
        {StartDownload, false},
        {DownloadFailed, true},
        {DownloadSuccessAppRunning, false},
        {DownloadSuccessAppNotRunning, false},
    };
    for (const auto& [state, checks] : cases) {
        SetUp();
        driveTo(state);
        ASSERT_EQ(controller_->updateState(), state);
        const std::size_t before = calls_.checks.size();
        const QString title = install_->text();
        // The text has no influence here; the next test sends an empty one with the same effect.
        controller_->finishReadPipe(QString("anything"));
        EXPECT_EQ(calls_.checks.size(), before + (checks ? 1 : 0)) << state;
        // The state and the view stay until the new result arrives.
        EXPECT_EQ(controller_->updateState(), state);
        EXPECT_EQ(install_->text(), title);
        // The window is raised above others for every signal, including those that start no check.
        EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
}

TEST_F(ControllerTest, SignalsWhileACheckRunsAreAnsweredByIt) {
    for (std::int32_t idle : {CheckFailed, CheckNoNeedUpdate, DownloadFailed}) {
        SetUp();
        driveTo(idle);
        const std::size_t before = calls_.checks.size();
        for (int i = 0; i < 5; ++i) {
            controller_->finishReadPipe(QString());
        }
        // Five signals add one check, since a pending check answers the ones that follow it. The
        // state alone cannot show this, as it remains idle until the result arrives.
        EXPECT_EQ(calls_.checks.size(), before + 1) << idle;
        EXPECT_EQ(controller_->updateState(), idle);
        EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        // Once its result is in, the next signal checks again.
        controller_->finishCheck(record(true, false));
        controller_->finishReadPipe(QString());
        // The failed result above leaves the controller idle again, so this signal adds the second
        // check.
        EXPECT_EQ(calls_.checks.size(), before + 2) << idle;
    }
}

TEST_F(ControllerTest, DownloadStartsFromTheOfferedAddressAndOnlyOnce) {
    driveTo(CheckUpdate);
    now_ = 4242;
    controller_->installButtonPressed();
    // The first press has already moved the state to StartDownload, where a press has no effect.
    controller_->installButtonPressed();
    ASSERT_EQ(calls_.downloads.size(), 1u);
    EXPECT_EQ(calls_.downloads[0], "http://127.0.0.1:1/packages/orv.pkg");
    EXPECT_EQ(controller_->updateState(), StartDownload);
    EXPECT_FALSE(install_->isEnabled());
    EXPECT_EQ(install_->text(), "IDS_BUTTON_DOWNLOAD");

    // A check result during the download still sets the state from the record.
    controller_->finishCheck(record(false, false));
    EXPECT_EQ(controller_->updateState(), CheckNoNeedUpdate);
}

TEST_F(ControllerTest, ActionButtonDoesNothingOutsideItsStates) {
    for (std::int32_t state : {StartCheck, CheckFailed, CheckNoNeedUpdate, StartDownload}) {
        SetUp();
        driveTo(state);
        // Compared with a count taken here rather than with zero, because reaching StartDownload
        // already recorded one download.
        const std::size_t downloads = calls_.downloads.size();
        controller_->installButtonPressed();
        EXPECT_EQ(controller_->updateState(), state);
        EXPECT_EQ(calls_.downloads.size(), downloads);
        EXPECT_EQ(calls_.terminations, 0);
    }
}

TEST_F(ControllerTest, DownloadGetsTheWholeRecordToVerifyAgainst) {
    VersionInfo offer = record(false, true);
    offer.setSize(123456);
    offer.setHash("ABCDEF");
    offer.setSign("c2lnbmF0dXJl");
    controller_->finishCheck(offer);
    controller_->installButtonPressed();
    ASSERT_EQ(calls_.downloadRecords.size(), 1u);
    EXPECT_EQ(calls_.downloadRecords[0], offer);
}

// The download delivers a path only for a package that passed its verdict; success without a
// path from this very attempt is a failed verification.
TEST_F(ControllerTest, FinishedDownloadTellsWhetherTheBrowserRuns) {
    struct Case {
        const char* label;
        bool deliverPath;
        bool pathFromEarlierAttempt;
        bool browserRunning;
        std::int32_t state;
    };
    // In the last row the first attempt delivers a path and then fails. The second attempt
    // succeeds without one, and the old path must not count, whether or not the browser runs.
    const std::vector<Case> cases = {
        {"running", true, false, true, DownloadSuccessAppRunning},
        {"not running", true, false, false, DownloadSuccessAppNotRunning},
        {"no path", false, false, false, DownloadFailed},
        {"stale path", false, true, true, DownloadFailed},
    };
    for (const Case& c : cases) {
        SetUp();
        const QString path = writePackage("package", 7);
        if (c.pathFromEarlierAttempt) {
            controller_->installButtonPressed();
            controller_->finishPackage(path);
            controller_->finishDownload(false);
        }
        controller_->installButtonPressed();
        if (c.deliverPath) {
            controller_->finishPackage(path);
        }
        // Set only after the press, so the running case passes only if the controller asks when
        // the download finishes.
        browserRunning_ = c.browserRunning;
        controller_->finishDownload(true);
        EXPECT_EQ(controller_->updateState(), c.state) << c.label;
        // Enabled after failure as well, since the button then offers a retry.
        EXPECT_TRUE(install_->isEnabled()) << c.label;
    }
}

TEST_F(ControllerTest, ProgressWithoutAnySizeSaysSoInsteadOfATime) {
    struct Case {
        std::uint64_t recordedSize;
        int report;
        bool unknown;
    };
    // The line is given up only when neither the record's size nor the report says anything. A
    // report of 25 with a recorded size of 0 still gives a time.
    const Case cases[] = {
        {0, -1, true},
        {10485760, -1, false},  // the record's size still gives a line
        {0, 25, false},
        {10485760, 25, false},
    };
    for (const Case& c : cases) {
        SetUp();
        VersionInfo offer = record(false, true);
        offer.setSize(c.recordedSize);
        controller_->finishCheck(offer);
        controller_->installButtonPressed();
        controller_->refreshUpdate(c.report);
        const QString line = controller_->stateView()->downloadProgress()->stringValue();
        EXPECT_EQ(line == "IDS_DOWNLOAD_SIZE_UNKNOWN", c.unknown) << line.toStdString();
        EXPECT_EQ(line.startsWith("IDS_DOWNLOAD_REST_TIME"), !c.unknown) << line.toStdString();
    }
}

// Blocks come far more often than the line changes; a report at the same percentage still moves
// the remaining time on as the clock moves.
TEST_F(ControllerTest, ProgressLineFollowsTheClockAtTheSamePercentage) {
    VersionInfo offer = record(false, true);
    offer.setSize(10485760);
    controller_->finishCheck(offer);
    controller_->installButtonPressed();
    const auto line = [&] {
        return controller_->stateView()->downloadProgress()->stringValue().toStdString();
    };
    now_ += 10;
    controller_->refreshUpdate(50);
    const std::string atTen = line();
    // Half of the package took 10 s, so the other half needs 10 s more.
    EXPECT_NE(atTen.find(" 10 "), std::string::npos) << atTen;
    now_ += 20;
    controller_->refreshUpdate(50);
    // The clock now stands 30 s after the start with the same half done, so the estimate grows to
    // 30 s. Skipping reports with an unchanged percentage would leave the old 10 on display.
    EXPECT_NE(line().find(" 30 "), std::string::npos) << line();
    controller_->refreshUpdate(75);
    // Three quarters in 30 s leave one quarter, which takes 10 s.
    EXPECT_NE(line().find(" 10 "), std::string::npos) << line();
}

// A resumed download's speed counts only the bytes of this transfer; the next attempt starts
// counting from nothing again.
TEST_F(ControllerTest, ResumedDownloadSpeedCountsOnlyThisTransfer) {
    VersionInfo offer = record(false, true);
    offer.setSize(10485760);
    controller_->finishCheck(offer);
    const auto line = [&] {
        return controller_->stateView()->downloadProgress()->stringValue().toStdString();
    };
    controller_->installButtonPressed();
    // Tells the controller that half was already there. The next 25 points are 2.5 MiB in 10 s,
    // hence 256KB/s and 10 s for the last quarter; counting all 75 points would give 768KB/s.
    controller_->startTransfer(50);
    controller_->refreshUpdate(50);
    now_ += 10;
    controller_->refreshUpdate(75);
    EXPECT_NE(line().find(" 10 "), std::string::npos) << line();
    EXPECT_NE(line().find("(256KB/"), std::string::npos) << line();

    controller_->finishDownload(false);
    // A new attempt restarts both the clock and the kept share. A quarter in 10 s gives 256KB/s
    // and 30 s left; measured from the first start it would be 20 s and half that speed.
    controller_->installButtonPressed();
    now_ += 10;
    controller_->refreshUpdate(25);
    EXPECT_NE(line().find(" 30 "), std::string::npos) << line();
    EXPECT_NE(line().find("(256KB/"), std::string::npos) << line();
}

TEST_F(ControllerTest, FailedDownloadOffersRetry) {
    driveTo(DownloadFailed);
    EXPECT_EQ(install_->text(), "IDS_BUTTON_RETRY");
    EXPECT_TRUE(install_->isEnabled());
    controller_->installButtonPressed();
    // The first download comes from driveTo and the second from the retry.
    EXPECT_EQ(calls_.downloads.size(), 2u);
    EXPECT_EQ(controller_->updateState(), StartDownload);
    EXPECT_FALSE(install_->isEnabled());
}

TEST_F(ControllerTest, InstallOpensThePackageAndTerminates) {
    struct Case {
        bool fileManagerWorks;
        bool defaultApplicationWorks;
    };
    // The openers are tried in order, file manager first. A row with both working is not needed,
    // because the default application is asked only after the file manager has failed.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{false, false}}) {
        SetUp();
        // Set after SetUp, which turns both answers back to true.
        fileManagerWorks_ = c.fileManagerWorks;
        defaultApplicationWorks_ = c.defaultApplicationWorks;
        const bool opened = c.fileManagerWorks || c.defaultApplicationWorks;
        driveTo(Installing);
        EXPECT_EQ(controller_->updateState(), Installing);
        ASSERT_EQ(calls_.fileManager.size(), 1u);
        EXPECT_EQ(calls_.fileManager[0], dir_.filePath("orv.pkg"));
        EXPECT_EQ(calls_.defaultApplication.size(), c.fileManagerWorks ? 0u : 1u);
        // The application ends only once something has taken the package; otherwise the user still
        // needs the window to find it.
        EXPECT_EQ(calls_.terminations, opened ? 1 : 0);
        EXPECT_EQ(calls_.exits, 0);
        if (opened) {
            continue;
        }
        // Nothing took the package: the window says so and where it is; Cancel ends the run.
        StateView* view = controller_->stateView();
        EXPECT_EQ(view->updateDescription()->stringValue(), "IDS_PACKAGE_OPEN_FAILED");
        EXPECT_TRUE(view->warnningColor());
        EXPECT_FALSE(view->packagePath()->isHidden());
        EXPECT_EQ(view->packagePath()->toPlainText(), dir_.filePath("orv.pkg"));
        EXPECT_TRUE(view->packagePath()->isReadOnly());
        EXPECT_TRUE(view->progressIndicator()->isHidden());
        EXPECT_FALSE(install_->isEnabled());
        // The state is still Installing, and a further press must not try again or quit.
        controller_->installButtonPressed();
        EXPECT_EQ(calls_.terminations, 0);
        controller_->cancelButtonPressed();
        EXPECT_EQ(calls_.exits, 1);
    }
}

TEST_F(ControllerTest, CancelQuitsAtOnceOrAsksFirst) {
    // Cancel asks where quitting would lose something: a running download, or a finished package
    // not yet installed.
    const std::vector<std::pair<std::int32_t, bool>> cases = {
        {StartCheck, false},
        {CheckFailed, false},
        {CheckUpdate, false},
        {CheckNoNeedUpdate, false},
        {DownloadFailed, false},
        {StartDownload, true},
        {DownloadSuccessAppRunning, true},
        {DownloadSuccessAppNotRunning, true},
    };
    for (const auto& [state, asks] : cases) {
        SetUp();
        driveTo(state);
        controller_->cancelButtonPressed();
        // The box is already open when cancelButtonPressed returns, so the test can find it by its
        // object name and click in it without a nested event loop.
        auto* alert = window_->findChild<QMessageBox*>("quitConfirmation");
        EXPECT_EQ(alert != nullptr, asks) << state;
        EXPECT_EQ(calls_.exits, asks ? 0 : 1) << state;
        if (alert) {
            EXPECT_EQ(alert->text(), "IDS_WARNNING");
            EXPECT_EQ(alert->informativeText(), "IDS_WARNNING_MESSAGE");
            ASSERT_EQ(alert->buttons().size(), 2);
            // Escape keeps the application running; the download goes on.
            EXPECT_EQ(alert->escapeButton()->property("text").toString(), "IDS_WARNNING_CANCEL");
            alert->escapeButton()->click();
            EXPECT_EQ(calls_.terminations, 0);
            EXPECT_EQ(controller_->updateState(), state);
        }
    }
}

// Closing the window (title bar, Ctrl+W) asks where Cancel asks and closes elsewhere; while the
// application quits (the confirmation's Quit, SIGTERM) it closes without asking.
TEST_F(ControllerTest, ClosingTheWindowAsksWhereCancelAsks) {
    for (const std::int32_t state : {CheckUpdate, StartDownload, DownloadSuccessAppNotRunning}) {
        const bool asks = state != CheckUpdate;
        SetUp();
        driveTo(state);
        window_->show();
        // close() returns false when the window refuses, which it does here while the question is
        // open.
        EXPECT_EQ(window_->close(), !asks) << state;
        auto* alert = window_->findChild<QMessageBox*>("quitConfirmation");
        EXPECT_EQ(alert != nullptr, asks) << state;
        // Closing by itself ends nothing through the environment, unlike Cancel, which calls
        // exitAtOnce in the states that do not ask.
        EXPECT_EQ(calls_.exits + calls_.terminations, 0) << state;
        if (!alert) {
            continue;
        }
        alert->escapeButton()->click();
        EXPECT_TRUE(window_->isVisible()) << state;
        QEvent quit(QEvent::Quit);
        // Delivered before the call returns, so the next close() already happens during quitting
        // and is accepted in a state that asked a moment ago.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        EXPECT_TRUE(window_->close()) << state;
    }
}

// The enabled action button has the focus, else Cancel; Enter presses the focused button or,
// elsewhere, the default one; Escape presses Cancel.
TEST_F(ControllerTest, KeyboardFocusEnterAndEscape) {
    window_->setEscapeButton(cancel_);
    install_->setDefault(true);
    window_->show();
    // focusWidget() reports nothing while the application has no active window, so the window is
    // activated before each focus check that follows a show.
    QApplication::setActiveWindow(window_.get());
    ASSERT_EQ(QApplication::focusWidget(), cancel_);  // StartCheck: the action is disabled
    // Sends the key straight to the given widget, without the window system, and returns after it
    // was handled.
    const auto press = [](QWidget* target, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    driveTo(CheckUpdate);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    EXPECT_EQ(QApplication::focusWidget(), install_);
    press(install_, Qt::Key_Return);
    EXPECT_EQ(controller_->updateState(), StartDownload);
    EXPECT_EQ(calls_.downloads.size(), 1u);
    // Starting the download disabled the action button, so the focus moved on to Cancel.
    EXPECT_EQ(QApplication::focusWidget(), cancel_);
    press(cancel_, Qt::Key_Escape);
    auto* alert = window_->findChild<QMessageBox*>("quitConfirmation");
    ASSERT_NE(alert, nullptr);
    alert->escapeButton()->click();
    // writePackage delivers another check result while the download is under way, which sets the
    // state back to CheckUpdate for a moment. The attempt itself goes on, so its path and success
    // still count.
    controller_->finishPackage(writePackage("package", 7));
    controller_->finishDownload(true);
    EXPECT_EQ(controller_->updateState(), DownloadSuccessAppNotRunning);
    EXPECT_EQ(QApplication::focusWidget(), install_);
    // Enter where no button has the focus presses the default button: Install.
    controller_->stateView()->setFocus();
    press(controller_->stateView(), Qt::Key_Enter);
    EXPECT_EQ(controller_->updateState(), Installing);
    EXPECT_EQ(calls_.terminations, 1);
}

TEST_F(ControllerTest, QuitConfirmationFirstButtonTerminatesWithoutInstalling) {
    driveTo(DownloadSuccessAppNotRunning);
    controller_->cancelButtonPressed();
    auto* alert = window_->findChild<QMessageBox*>("quitConfirmation");
    ASSERT_NE(alert, nullptr);
    // The button is found by its text, so the test does not depend on the order in which buttons()
    // lists them.
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == "IDS_WARNNING_QUIT") {
            button->click();
        }
    }
    EXPECT_EQ(calls_.terminations, 1);
    // Quitting with a finished package leaves it unopened, although pressing the action button
    // here would have installed it.
    EXPECT_TRUE(calls_.fileManager.empty());
}

TEST_F(ControllerTest, ButtonsAreLaidOutFromTheRightEdge) {
    driveTo(CheckUpdate);
    // QRect::right() is x + width - 1, hence the added 1 to get the true edge at 450.
    EXPECT_EQ(install_->geometry().right() + 1, 470 - 20);
    // The exact widths depend on the font that measures the titles, so only the minimum of 64 is
    // checked, together with the margins.
    EXPECT_GE(install_->width(), 64);
    EXPECT_GE(cancel_->width(), 64);
    EXPECT_EQ(cancel_->geometry().right() + 1, install_->x() - 10);
    EXPECT_EQ(install_->y(), 246);
}

TEST(CustomizedContentView, CtrlWClosesTheWindowOtherKeysPassOn) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    };
    // Alt is tolerated beside Ctrl, but Shift is not, and W alone or another letter with Ctrl
    // passes on.
    const std::vector<Case> cases = {
        {Qt::Key_W, Qt::ControlModifier, true},
        {Qt::Key_W, Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_W, Qt::NoModifier, false},
        {Qt::Key_Q, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CustomizedContentView::isCloseKey(c.key, c.modifiers), c.closes) << c.key;
    }
    // isCloseKey above is static and needs no application, but the widget below does.
    test::application<QApplication>();
    CustomizedContentView view;
    view.show();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "w");
    QApplication::sendEvent(&view, &press);
    // Shows that the key handler really uses the rule tested above: the window hides before
    // sendEvent returns.
    EXPECT_FALSE(view.isVisible());
}

}  // namespace
}  // namespace orv
