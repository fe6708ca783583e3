#include "updater/services/download/ProgressSlot.h"

#include "tests/services/TestSupport.h"

#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

class ProgressRecorder : public QObject {
    Q_OBJECT
  public:
    std::vector<std::string> events;
    std::vector<int> values;
    std::vector<bool> awaited;
    std::vector<std::thread::id> threads;
    std::atomic<int> deliveries{0};

    void refreshUpdate(int value, bool wait = false) {
        ++deliveries;
        events.push_back("refresh " + std::to_string(value));
        values.push_back(value);
        awaited.push_back(wait);
        threads.push_back(std::this_thread::get_id());
    }
    void finishDownload() { events.push_back("finish"); }
};

ProgressSlot slotTo(ProgressRecorder* recorder) {
    return ProgressSlot(recorder,
                        [recorder](int value, bool wait) { recorder->refreshUpdate(value, wait); });
}

// The observer's thread is busy while the worker publishes: it then gets the newest value once,
// not a backlog; a value published after a delivery gets a wake-up of its own.
TEST(ProgressSlot, ABusyObserverGetsTheNewestValueOnce) {
    test::application();
    ProgressRecorder recorder;
    ProgressSlot slot = slotTo(&recorder);
    std::thread([&] {
        for (int value = 0; value <= 1000; ++value) {
            slot.publish(value);
        }
    }).join();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.values, std::vector<int>{1000});
    std::thread([&] { slot.publish(1001); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.values, (std::vector<int>{1000, 1001}));
    EXPECT_EQ(recorder.threads, std::vector<std::thread::id>(2, std::this_thread::get_id()));
}

// What the download relies on: a report sent after the last value arrives after that value,
// even when the value replaced one whose wake-up was already on its way.
TEST(ProgressSlot, ReportsSentAfterAValueArriveAfterIt) {
    test::application();
    ProgressRecorder recorder;
    ProgressSlot slot = slotTo(&recorder);
    slot.publish(99);
    slot.publish(100);
    QMetaObject::invokeMethod(
        &recorder, [&recorder] { recorder.finishDownload(); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"refresh 100", "finish"}));
}

// Published while the observer's thread takes values: every delivery is newer than the one
// before (no value twice, none going back) and the last one published arrives.
TEST(ProgressSlot, ValuesArriveNewerEachTimeWhileBothThreadsRun) {
    test::application();
    ProgressRecorder recorder;
    ProgressSlot slot = slotTo(&recorder);
    constexpr int kLast = 200000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int value = 1; value <= kLast; ++value) {
            slot.publish(value);
            if (value % 100 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(20));  // let it take some
            }
            // Half way, the observer's thread has taken one at least (or 10 s have passed).
            for (int ms = 0; value == kLast / 2 && recorder.deliveries == 0 && ms < 10000; ++ms) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        done = true;
    });
    const bool arrived = test::processEventsUntil(
        [&] { return done && !recorder.values.empty() && recorder.values.back() == kLast; });
    worker.join();
    ASSERT_TRUE(arrived);
    QCoreApplication::processEvents();
    EXPECT_TRUE(std::adjacent_find(recorder.values.begin(), recorder.values.end(),
                                   [](int a, int b) { return b <= a; }) == recorder.values.end());
    EXPECT_EQ(recorder.values.back(), kLast);
}

TEST(ProgressSlot, NothingArrivesClosedOrWithoutContextOrFunction) {
    test::application();
    ProgressRecorder recorder;
    {
        ProgressSlot closed = slotTo(&recorder);
        closed.publish(2);
        closed.close();  // even a value already on its way is dropped
        closed.publish(3);
        EXPECT_FALSE(closed.publishAndWait(4));
        ProgressSlot noFunction(&recorder, nullptr);
        noFunction.publish(5);
        EXPECT_FALSE(noFunction.publishAndWait(6));
        ProgressSlot none(nullptr, [&](int value, bool) { recorder.values.push_back(value); });
        none.publish(7);
        EXPECT_FALSE(none.publishAndWait(8));
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.values.empty());
}

TEST(ProgressSlot, ObserverDestroyedBeforeDeliveryIsSkipped) {
    test::application();
    auto* gone = new ProgressRecorder;
    ProgressRecorder alive;
    ProgressSlot toGone = slotTo(gone);
    ProgressSlot toAlive = slotTo(&alive);
    toGone.publish(5);
    toAlive.publish(6);
    delete gone;  // the queued wake-up must not touch it (ASan checks)
    ASSERT_TRUE(test::processEventsUntil([&] { return !alive.values.empty(); }));
    EXPECT_EQ(alive.values, std::vector<int>{6});
}

// A waiting publisher goes on once its value has been delivered, and the delivery says that it
// waits.
TEST(ProgressSlot, AWaitingPublisherGoesOnOnceItsValueIsDelivered) {
    test::application();
    ProgressRecorder recorder;
    std::atomic<bool> returned{false};
    std::vector<bool> returnedWhenDelivered;
    ProgressSlot slot(&recorder, [&](int value, bool wait) {
        returnedWhenDelivered.push_back(returned.load());
        recorder.refreshUpdate(value, wait);
    });
    bool delivered = false;
    std::thread worker([&] {
        delivered = slot.publishAndWait(2);
        returned = true;
    });
    EXPECT_TRUE(test::processEventsUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_TRUE(delivered);
    EXPECT_EQ(recorder.values, std::vector<int>{2});
    EXPECT_EQ(recorder.awaited, std::vector<bool>{true});
    EXPECT_EQ(returnedWhenDelivered, std::vector<bool>{false});
}

// Closing the slot, before or during the wait, ends it without a delivery.
TEST(ProgressSlot, ClosingEndsAWait) {
    test::application();
    ProgressRecorder recorder;
    ProgressSlot slot = slotTo(&recorder);
    bool delivered = true;
    std::thread worker([&] { delivered = slot.publishAndWait(3); });
    slot.close();
    worker.join();  // hangs if the wait is not ended
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(recorder.values.empty());
}

// Once the context is gone (its queued wake-up dropped with it), nothing would deliver: a wait
// ends at once.
TEST(ProgressSlot, AWaitEndsOnceTheContextIsGone) {
    test::application();
    auto* recorder = new ProgressRecorder;
    ProgressSlot slot = slotTo(recorder);
    slot.publish(3);
    delete recorder;                       // drops the queued wake-up
    EXPECT_FALSE(slot.publishAndWait(4));  // on the context's own thread: hangs if it waits
}

}  // namespace
}  // namespace orv

#include "ProgressSlotTest.moc"
