#include "updater/services/download/PacedProgress.h"

#include "tests/services/TestSupport.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace orv {
namespace {

class PercentageRecorder : public QObject, public DownloadObserver {
    Q_OBJECT
  public:
    std::vector<int> percentages;
    void startTransfer(int) override {}
    void refreshUpdate(int percentage) override { percentages.push_back(percentage); }
    void finishPackage(const QString&) override {}
    void finishDownload(bool) override {}
};

// A response, then a block within the gap and nothing more (a stalled transfer): the block is
// held back and goes once the gap has passed, unless the transfer has ended first.
TEST(PacedProgress, AChangeHeldBackGoesAfterTheGapUnlessTheTransferEnded) {
    test::application();
    struct Case {
        const char* label;
        bool endBeforeTheGap;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {"stalled", false, {10, 12}},
        {"ended", true, {10}},
    };
    for (const Case& c : cases) {
        bool checked = false;
        // A loaded machine may take the block only after the gap; then it goes at once and the
        // case is run again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            PercentageRecorder recorder;
            PacedProgress progress(&recorder);
            bool responded = false;
            std::thread worker([&] { responded = progress.response(10); });
            ASSERT_TRUE(test::processEventsUntil([&] { return !recorder.percentages.empty(); }))
                << c.label;
            worker.join();
            EXPECT_TRUE(responded) << c.label;
            progress.block(12);
            QCoreApplication::processEvents();
            if (recorder.percentages.size() != 1) {
                continue;
            }
            if (c.endBeforeTheGap) {
                progress.end();
            }
            // Well past the gap; the timer runs on this thread's event loop.
            const auto until = std::chrono::steady_clock::now() + 4 * ProgressPacing::kShortestGap;
            test::processEventsUntil([&] { return std::chrono::steady_clock::now() >= until; });
            EXPECT_EQ(recorder.percentages, c.shown) << c.label;
            checked = true;
            break;
        }
        EXPECT_TRUE(checked) << c.label << ": the block never came within the gap";
    }
}

// Counts the calls posted to an object (the slot's wake-ups).
class PostedCallCounter : public QObject {
  public:
    int calls = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        calls += event->type() == QEvent::MetaCall;
        return false;
    }
};

// Blocks that change neither the percentage nor the second wake the window's thread once, not
// once each; the same percentage in a later second goes again (its time left may differ).
TEST(PacedProgress, BlocksThatChangeNothingShownWakeNothing) {
    test::application();
    PercentageRecorder recorder;
    PostedCallCounter counter;
    recorder.installEventFilter(&counter);
    PacedProgress progress(&recorder);
    // Start right after a second begins, so that a thousand blocks fit in it.
    const std::time_t first = std::time(nullptr);
    ASSERT_TRUE(test::processEventsUntil([&] { return std::time(nullptr) != first; }));
    const std::time_t second = std::time(nullptr);
    for (int i = 0; i < 1000; ++i) {
        progress.block(7);
        QCoreApplication::processEvents();
    }
    if (std::time(nullptr) == second) {  // else a loaded machine took more than the second
        EXPECT_EQ(counter.calls, 1);
        EXPECT_EQ(recorder.percentages, std::vector<int>{7});
    }
    const std::size_t shown = recorder.percentages.size();
    const std::time_t last = std::time(nullptr);
    ASSERT_TRUE(test::processEventsUntil([&] { return std::time(nullptr) != last; }));
    progress.block(7);
    EXPECT_TRUE(test::processEventsUntil([&] { return recorder.percentages.size() == shown + 1; }));
}

// Cancelling wakes a response that waits for an observer thread that never takes it.
TEST(PacedProgress, ClosingEndsAWaitingResponse) {
    test::application();
    PercentageRecorder recorder;
    PacedProgress progress(&recorder);
    bool responded = true;
    std::thread worker([&] { responded = progress.response(0); });
    progress.close();
    worker.join();  // hangs if the wait is not ended
    QCoreApplication::processEvents();
    EXPECT_FALSE(responded);
    EXPECT_TRUE(recorder.percentages.empty());
}

}  // namespace
}  // namespace orv

#include "PacedProgressTest.moc"
