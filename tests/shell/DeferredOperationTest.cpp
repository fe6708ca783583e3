#include "updater/shell/DeferredOperation.h"

#include "tests/support/QtTestSupport.h"
#include "updater/versioncheck/VersionCheckOutcome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;

// Runs until cancelled, telling what happened to it.
class BlockingOperation : public Operation {
  public:
    explicit BlockingOperation(std::atomic<int>& runs) : runs_(runs) {}
    void main() override {
        ++runs_;
        // Only a cancel ends this loop, so a test that lets it run must call cancel() before
        // joining the worker, or the join never returns.
        while (!isCancelled()) {
            std::this_thread::sleep_for(1ms);
        }
    }

  private:
    std::atomic<int>& runs_;
};

std::atomic<int> gRuns{0};
std::atomic<int> gMade{0};

std::unique_ptr<Operation> makeBlocking(ReportTarget<CheckObserver>, const std::string&) {
    // Counts making apart from running: gMade at 1 with gRuns at 0 would mean an operation that
    // was built but never entered.
    ++gMade;
    return std::make_unique<BlockingOperation>(gRuns);
}

const NetworkOperations* present() {
    // Static storage keeps the returned pointer valid after the call.
    static constexpr NetworkOperations operations{&makeBlocking, nullptr};
    return &operations;
}

const NetworkOperations* missing() {
    return nullptr;
}

// A load that fails while the operation is cancelled.
Operation* gCancelDuringLoad = nullptr;
const NetworkOperations* missingAfterACancel() {
    // Cancelling inside the source call fixes the order without any timing: the cancel comes
    // first, the null result second. The pointer must be set before main() runs.
    gCancelDuringLoad->cancel();
    return nullptr;
}

class DeferredOperationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gRuns = 0;
        gMade = 0;
    }
    std::unique_ptr<DeferredOperation> deferred(NetworkSource source) {
        // The failure callback captures the fixture, so the operation must not outlive the test.
        return std::make_unique<DeferredOperation>(
            source,
            [](const NetworkOperations& operations) { return operations.makeCheck({}, "4.1"); },
            [this](DeferredOperation&) { ++unavailable; });
    }
    std::atomic<int> unavailable{0};
};

TEST_F(DeferredOperationTest, MakesTheOperationOnTheWorkerAndRunsIt) {
    auto operation = deferred(&present);
    EXPECT_EQ(gMade, 0) << "made before it ran";
    std::thread worker([&] { operation->main(); });
    // Without this wait the cancel could come before anything was made, and gMade would stay 0.
    while (gRuns == 0) {
        std::this_thread::sleep_for(1ms);
    }
    // A cancel reaches the operation that runs inside.
    operation->cancel();
    worker.join();
    EXPECT_EQ(gMade, 1);
    EXPECT_EQ(unavailable, 0);
}

TEST_F(DeferredOperationTest, WithoutTheOperationsReportsItsFailureOnce) {
    auto operation = deferred(&missing);
    operation->main();
    EXPECT_EQ(unavailable, 1);
    EXPECT_EQ(gMade, 0);
}

TEST_F(DeferredOperationTest, CannotStartReportsTheFailureWithoutLoading) {
    auto operation = deferred(&present);
    operation->cannotStart();
    EXPECT_EQ(unavailable, 1);
    EXPECT_EQ(gMade, 0);
}

TEST_F(DeferredOperationTest, CancelledBeforeItRunsMakesNothingAndReportsNothing) {
    auto operation = deferred(&present);
    operation->cancel();
    operation->main();
    EXPECT_EQ(gMade, 0);
    EXPECT_EQ(gRuns, 0);
    EXPECT_EQ(unavailable, 0);
}

TEST_F(DeferredOperationTest, CancelledWhileTheLoadFailsReportsNothing) {
    auto operation = deferred(&missingAfterACancel);
    gCancelDuringLoad = operation.get();
    operation->main();
    EXPECT_EQ(unavailable, 0);
}

// A check observer that keeps what it was told, and on which thread.
class CheckRecorder : public QObject, public CheckObserver {
  public:
    void finishCheck(const VersionInfo& info) override {
        records.push_back(info);
        onItsThread = QThread::currentThread() == thread();
    }
    std::vector<VersionInfo> records;
    bool onItsThread = false;
};

TEST_F(DeferredOperationTest, TheFailureGoesToTheObserverOnItsThread) {
    test::application<QApplication>();
    CheckRecorder observer;
    DeferredOperation operation(
        &missing,
        [](const NetworkOperations& operations) { return operations.makeCheck({}, "4.1"); },
        DeferredOperation::failure(ReportTarget<CheckObserver>(&observer),
                                   &CheckObserver::finishCheck, VersionCheckOutcome::failure()));
    std::thread worker([&] { operation.main(); });
    worker.join();
    // The report comes from the worker but must arrive on this thread, so events are processed
    // here until it does.
    ASSERT_TRUE(test::processEventsUntil([&] { return !observer.records.empty(); }));
    EXPECT_EQ(observer.records, std::vector<VersionInfo>{VersionCheckOutcome::failure()});
    EXPECT_TRUE(observer.onItsThread);
}

// Cancels at every moment of the hand-over: the inner operation always ends.
TEST_F(DeferredOperationTest, ACancelDuringTheHandOverEndsTheOperation) {
    for (int i = 0; i < 200; ++i) {
        auto operation = deferred(&present);
        std::thread worker([&] { operation->main(); });
        // The delay cycles through 0 to 19 microseconds, ten rounds each (i = 45 gives 5), to vary
        // where the cancel falls. Whether an operation was made is left unchecked, since both
        // outcomes are valid.
        std::this_thread::sleep_for(std::chrono::microseconds(i % 20));
        operation->cancel();
        worker.join();  // hangs if a cancel is lost
    }
    EXPECT_EQ(unavailable, 0);
}

}  // namespace
}  // namespace orv
