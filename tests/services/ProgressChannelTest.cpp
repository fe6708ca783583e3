/*
 * Checks that progress values pushed on one thread reach a QObject's slot, chosen by its name as a
 * string, on the thread where that object lives. The recorder notes each value and the thread it
 * came on. The tests push and flush, then run the event loop themselves, since queued calls arrive
 * only while it runs. They cover order across threads, channels that must deliver nothing, and an
 * observer deleted with a value still queued.
 */
#include "updater/services/ProgressChannel.h"

#include "tests/services/TestSupport.h"

#include <gtest/gtest.h>

#include <QObject>

#include <thread>

namespace orv {
namespace {

class ProgressRecorder : public QObject {
    Q_OBJECT
  public:
    std::vector<int> values;
    std::vector<std::thread::id> threads;
  public slots:
    void refreshUpdate(int value) {
        values.push_back(value);
        threads.push_back(std::this_thread::get_id());
    }
    // Takes a QString, so a channel to this name must not open; a -1 in values would show that it
    // was called anyway.
    void wrongType(const QString&) { values.push_back(-1); }
};

TEST(ProgressChannel, EveryValueArrivesOnceInOrderOnObserverThread) {
    test::application();
    ProgressRecorder recorder;
    std::vector<int> expected;
    std::thread worker([&] {
        ProgressChannel channel(&recorder, "refreshUpdate");
        int next = 0;
        // Batch sizes cycle from 0 to 6, so every seventh batch flushes with nothing pushed; the
        // 50 batches push 147 values, 0 to 146.
        for (int batch = 0; batch < 50; ++batch) {
            for (int i = 0; i < batch % 7; ++i) {
                channel.push(next++);
            }
            channel.flush();
            if (batch % 10 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let some drain
            }
        }
        for (int i = 0; i < next; ++i) {
            expected.push_back(i);
        }
    });
    worker.join();
    ASSERT_TRUE(
        test::processEventsUntil([&] { return recorder.values.size() >= expected.size(); }));
    // One more pass, so that a value delivered twice would show up as an extra entry.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.values, expected);
    for (const auto& id : recorder.threads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
}

TEST(ProgressChannel, NothingArrivesUnflushedClosedOrWithoutMethod) {
    test::application();
    ProgressRecorder recorder;
    {
        ProgressChannel unflushed(&recorder, "refreshUpdate");
        unflushed.push(1);
        ProgressChannel closed(&recorder, "refreshUpdate");
        closed.push(2);
        closed.flush();
        closed.close();  // even a flushed value is dropped
        ProgressChannel missing(&recorder, "noSuchMethod");
        ProgressChannel wrongType(&recorder, "wrongType");
        EXPECT_FALSE(missing.isOpen());
        EXPECT_FALSE(wrongType.isOpen());
        for (ProgressChannel* channel : {&missing, &wrongType}) {
            channel->push(3);
            channel->flush();
        }
        ProgressChannel none(nullptr, "refreshUpdate");
        none.push(4);
        none.flush();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.values.empty());
}

TEST(ProgressChannel, ObserverDestroyedBeforeDeliveryIsSkipped) {
    test::application();
    auto* gone = new ProgressRecorder;
    ProgressRecorder alive;
    ProgressChannel toGone(gone, "refreshUpdate");
    ProgressChannel toAlive(&alive, "refreshUpdate");
    toGone.push(5);
    toGone.flush();
    toAlive.push(6);
    toAlive.flush();
    delete gone;  // the queued call must not touch it (ASan checks)
    // The 5 was queued first, so once 6 has arrived its turn is past.
    ASSERT_TRUE(test::processEventsUntil([&] { return !alive.values.empty(); }));
    EXPECT_EQ(alive.values, std::vector<int>{6});
}

}  // namespace
}  // namespace orv

#include "ProgressChannelTest.moc"
