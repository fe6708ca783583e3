// The update window under a real X server and window manager.
#include "tests/support/QtTestSupport.h"
#include "tests/support/UpdaterFolders.h"
#include "tests/support/X11Session.h"
#include "updater/shell/UpdateWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace orv {
namespace {

using namespace std::chrono_literals;

// Returns at once and reports nothing, so a check or download never ends by itself: the tests
// decide when a result arrives by calling the controller.
class InertOperation : public Operation {
  public:
    void main() override {}
};

// One X server and manager for the whole test process; never destroyed while Qt is connected.
test::X11Session& session() {
    static test::X11Session* session = new test::X11Session;
    return *session;
}

// Gives 0 while the widget has no native window. No X window has that id, so callers can poll
// until it changes.
xcb_window_t nativeId(QWidget* widget) {
    return xcb_window_t(widget->windowHandle() ? widget->windowHandle()->winId() : 0);
}

bool contains(const std::vector<xcb_window_t>& windows, xcb_window_t window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The order matters: the X server must run and the platform be named before QApplication
        // is constructed, because Qt picks its platform and connects to the display there, and
        // application() falls back to offscreen when no platform is set.
        ASSERT_TRUE(session().error().empty()) << session().error();
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        test::application<QApplication>();
    }

    // Everything the window would fetch or read from outside is replaced here, so the tests depend
    // neither on a network nor on an installed version.
    static OrvAboutWindowController::Environment environment() {
        OrvAboutWindowController::Environment e;
        e.makeCheckOperation = [](ReportTarget<CheckObserver>, const std::string&) {
            return std::make_unique<InertOperation>();
        };
        e.makeDownloadOperation = [](ReportTarget<DownloadObserver>, const VersionInfo&) {
            return std::make_unique<InertOperation>();
        };
        e.storedVersion = [] { return QString("2.1.1620.400"); };
        return e;
    }

    // Shows the window and waits until the manager has framed it.
    static bool shownAndManaged(UpdateWindow& updateWindow) {
        updateWindow.show();
        // A frame as large as the window itself means that the manager has not decorated it yet;
        // tests that measure the frame or read its hints would then run too early.
        return test::processEventsUntil([&] {
            const xcb_window_t id = nativeId(&updateWindow.window());
            return id != 0 && contains(session().stacking(), id) &&
                   session().frameGeometry(id).size() != updateWindow.window().size();
        });
    }
};

// The window has a fixed size: it asks the manager for no maximize button nor function.
TEST_F(WindowTest, FixedSizeWindowOffersNoMaximize) {
    UpdateWindow updateWindow(environment());
    ASSERT_TRUE(shownAndManaged(updateWindow));
    EXPECT_FALSE(session().offersMaximize(nativeId(&updateWindow.window())));
    EXPECT_TRUE(updateWindow.window().windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(updateWindow.window().windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

// Raising must not disturb an open confirmation: the test notes the native windows once the sheet
// has the focus, then sends the pipe's signal twice and compares after each.
TEST_F(WindowTest, PipeSignalKeepsTheWindowAndAnOpenSheetInFrontWithTheFocus) {
    UpdateWindow updateWindow(environment());
    ASSERT_TRUE(shownAndManaged(updateWindow));
    OrvAboutWindowController& controller = updateWindow.controller();
    VersionInfo offer;
    offer.setHasNewVersion(true);
    offer.setVersionURL("http://127.0.0.1:1/orv.pkg");
    controller.finishCheck(offer);
    controller.installButtonPressed();
    controller.cancelButtonPressed();  // during the download: asks first
    auto* sheet = updateWindow.window().findChild<QMessageBox*>("quitConfirmation");
    ASSERT_NE(sheet, nullptr);
    // The sheet must be active before the first signal, or the later focus checks could fail only
    // because it was still being mapped.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return nativeId(sheet) != 0 && session().activeWindow() == nativeId(sheet); }));
    const xcb_window_t window = nativeId(&updateWindow.window());
    const xcb_window_t sheetWindow = nativeId(sheet);
    std::vector<xcb_window_t> before = session().stacking();
    // Sorted, since raising a window changes the stacking order: only the set of windows has to
    // stay the same.
    std::sort(before.begin(), before.end());

    for (int signal = 1; signal <= 2; ++signal) {
        controller.finishReadPipe(QString());
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return session().hasState(window, "_NET_WM_STATE_ABOVE"); }, 5s))
            << "signal " << signal;
        // The condition never holds, so this handles events for the full 300 ms; the false it
        // returns is expected and ignored.
        test::processEventsUntil([] { return false; }, 300ms);  // let the manager settle

        // The same native windows: the sheet still belongs to the window that is shown.
        std::vector<xcb_window_t> now = session().stacking();
        // Positions are taken in stacking order, bottom first. The sort below moves the ids but
        // leaves the iterators valid, so windowAt < sheetAt still compares the original places. A
        // window that is missing gives end(), which fails the check in either role.
        const auto sheetAt = std::find(now.begin(), now.end(), sheetWindow);
        const auto windowAt = std::find(now.begin(), now.end(), window);
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, before) << "signal " << signal;
        // A native window that was made anew would have another id, and the sheet would no longer
        // be transient for the window on screen.
        EXPECT_EQ(nativeId(&updateWindow.window()), window);
        EXPECT_EQ(session().transientFor(sheetWindow), window);
        // The sheet stays in front of the window and keeps the keyboard.
        EXPECT_TRUE(windowAt < sheetAt && sheetAt != now.end()) << "signal " << signal;
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(session().activeWindow(), sheetWindow) << "signal " << signal;
        // The X server's active window and Qt's own notion of it can differ, so both are checked.
        EXPECT_EQ(QApplication::activeWindow(), sheet) << "signal " << signal;
    }
}

TEST_F(WindowTest, WindowAppearsWhereItBelongsFrameIncluded) {
    UpdateWindow updateWindow(environment());
    QPoint shownAt(-1, -1);
    // Notes where the window stands at its first Show event, which Qt delivers just before the
    // window becomes visible. The negative start value marks that nothing is recorded yet, and
    // returning false lets the event go on to the window.
    struct ShowWatcher : QObject {
        QPoint* at;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && at->x() < 0) {
                *at = static_cast<QWidget*>(watched)->geometry().topLeft();
            }
            return false;
        }
    } watcher;
    // Must be set before the filter is installed, as eventFilter reads through it.
    watcher.at = &shownAt;
    updateWindow.window().installEventFilter(&watcher);
    ASSERT_TRUE(shownAndManaged(updateWindow));

    // Centred; of the free height a quarter above the frame, three quarters below. The manager
    // places the frame after mapping it: wait until it stands there (or the wait ends).
    const QRect screen = session().rootGeometry();
    QRect frame;
    // Measures the frame again at each poll and keeps it in `frame`, so the checks after the wait
    // use the last position seen.
    const auto placed = [&] {
        frame = session().frameGeometry(nativeId(&updateWindow.window()));
        // On a screen of 1000 by 800, a frame of 400 by 200 belongs at x = 600 / 2 = 300 and y =
        // 600 * 0.25 = 150, with 450 left below it.
        return frame.x() == (screen.width() - frame.width()) / 2 &&
               frame.y() == int((screen.height() - frame.height()) * 0.25f);
    };
    // The result is not checked: after a timeout the expectations below fail and show the actual
    // numbers.
    test::processEventsUntil(placed, 5s);
    EXPECT_EQ(frame.x(), (screen.width() - frame.width()) / 2);
    EXPECT_EQ(frame.y(), int((screen.height() - frame.height()) * 0.25f));
    // It was shown where it stays.
    EXPECT_EQ(shownAt, updateWindow.window().geometry().topLeft());
}

// The real updater, started as the browser starts it.
class LaunchOnDisplayTest : public WindowTest {
  protected:
    // Only starts the process; callers wait for what they need. The later inserts replace
    // inherited values, so the updater appears on the test's X server and not on the user's
    // display.
    void start(QProcess& process, const QString& version) {
        process.setProgram(ORV_UPDATER_BINARY);
        process.setArguments({version});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        folders_.apply(environment);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", QString::fromStdString(session().display()));
        process.setProcessEnvironment(environment);
        process.start();
    }
    // Shared by all launches within one test, so a second updater sees the same folders as the
    // first.
    test::UpdaterFolders folders_;
};

// Each entry in /proc/<pid>/fd is a symbolic link to what that descriptor has open, so a match
// shows that the process holds the pipe. A process that has gone gives an empty listing and thus
// false.
bool listensOnPipe(qint64 pid) {
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(fd.path(), error) == test::kUpdatePipe) {
            return true;
        }
    }
    return false;
}

TEST_F(LaunchOnDisplayTest, SecondLaunchRaisesTheRunningUpdaterAndOpensNoWindow) {
    if (test::sharedTmp()) {
        GTEST_SKIP() << test::kSharedTmpReason;
    }
    // Windows that were not there before the first launch.
    const std::vector<xcb_window_t> others = session().stacking();
    // The updater is another process, so its window can only be told by its absence from the list
    // taken before the launch.
    const auto newWindows = [&] {
        std::vector<xcb_window_t> windows;
        for (xcb_window_t window : session().stacking()) {
            if (!contains(others, window)) {
                windows.push_back(window);
            }
        }
        return windows;
    };
    QProcess first;
    start(first, "4.1");
    // The pipe is awaited too: a second launch before the first has it open would have nobody to
    // signal.
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return newWindows().size() == 1 && listensOnPipe(first.processId()); }));
    const xcb_window_t window = newWindows().front();
    // Not above yet, so the state seen later comes from the second launch.
    EXPECT_FALSE(session().hasState(window, "_NET_WM_STATE_ABOVE"));

    QProcess second;
    start(second, "4.2");
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The running one was raised; no other window came.
    EXPECT_TRUE(test::processEventsUntil(
        [&] { return session().hasState(window, "_NET_WM_STATE_ABOVE"); }, 10s));
    // Equal, not merely containing: a second window, or a replaced first one, would fail here.
    EXPECT_EQ(newWindows(), std::vector<xcb_window_t>{window});
    EXPECT_EQ(first.state(), QProcess::Running);

    // The exit code means something only once the process has ended, so stopping it is asserted
    // first.
    ASSERT_TRUE(test::stopChild(first));
    EXPECT_EQ(first.exitCode(), 0);
}

}  // namespace
}  // namespace orv
