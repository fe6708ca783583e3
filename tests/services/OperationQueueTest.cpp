#include "updater/services/tasks/OperationQueue.h"

#include "tests/support/QtTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class StepObserver {
  public:
    virtual ~StepObserver() = default;
    virtual void step(int n) = 0;
    virtual void finishWith(const QString& text) = 0;
};
using StepTarget = orv::ReportTarget<StepObserver>;

class Recorder : public QObject, public StepObserver {
    Q_OBJECT
  public:
    std::vector<QString> seen;
    std::thread::id thread;
    void step(int n) override {
        seen.push_back(QString::number(n));
        thread = std::this_thread::get_id();
    }
    void finishWith(const QString& text) override { seen.push_back(text); }
};

// Only an object that is a QObject and implements the interface takes reports.
class NotAnObserver : public QObject {};
class NoQObject : public StepObserver {
    void step(int) override {}
    void finishWith(const QString&) override {}
};
static_assert(std::is_convertible_v<Recorder*, StepTarget>);
static_assert(!std::is_convertible_v<NotAnObserver*, StepTarget>);
static_assert(!std::is_convertible_v<NoQObject*, StepTarget>);
static_assert(!std::is_convertible_v<QObject*, StepTarget>);

// What a Reporter did; kept by the test, since the queue deletes an operation that has ended.
struct ReporterOutcome {
    std::atomic<bool> lastSent{false};
    std::atomic<bool> ended{false};
    // The running Reporter, until it has ended.
    std::atomic<const orv::Operation*> running{nullptr};

    // Whether the Reporter is blocked in its waiting report, which is then queued.
    bool awaitsReport() const {
        const orv::Operation* operation = running.load();
        return operation != nullptr && !ended.load() && operation->awaitsReport();
    }
};

// Sends `count` non-waiting reports and then one waiting report.
class Reporter : public orv::Operation {
  public:
    Reporter(StepTarget observer, int count, ReporterOutcome& outcome)
        : observer_(observer), count_(count), outcome_(outcome) {}
    void main() override {
        outcome_.running = this;
        for (int i = 0; i < count_; ++i) {
            report(observer_, &StepObserver::step, Delivery::NoWait, i);
        }
        outcome_.lastSent =
            report(observer_, &StepObserver::finishWith, Delivery::Wait, QString("end"));
        outcome_.ended = true;
    }

  private:
    StepTarget observer_;
    int count_;
    ReporterOutcome& outcome_;
};

// Waits without running the main thread's event loop, so that no report is handled meanwhile.
bool waitWithoutEvents(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

class OperationQueueTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { orv::test::application(); }
};

TEST_F(OperationQueueTest, ReportsArriveOnObserverThreadInOrderSent) {
    Recorder recorder;
    ReporterOutcome outcome;
    orv::OperationQueue queue;
    queue.addOperation(std::make_unique<Reporter>(&recorder, 50, outcome));
    orv::test::processEventsUntil([&] { return recorder.seen.size() == 51; },
                                  std::chrono::seconds(5));
    ASSERT_EQ(recorder.seen.size(), 51u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(recorder.seen[i], QString::number(i));
    }
    EXPECT_EQ(recorder.seen.back(), "end");
    EXPECT_EQ(recorder.thread, std::this_thread::get_id());
    orv::test::processEventsUntil([&] { return queue.operationCount() == 0; },
                                  std::chrono::seconds(5));
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(OperationQueueTest, WithoutObserverNothingIsSentAndWorkerDoesNotWait) {
    ReporterOutcome outcome;
    orv::OperationQueue queue;
    queue.addOperation(std::make_unique<Reporter>(nullptr, 3, outcome));
    // The main thread's event loop never runs: a waiting report would block the worker.
    EXPECT_TRUE(waitWithoutEvents([&] { return outcome.ended.load(); }));
    EXPECT_FALSE(outcome.lastSent);
}

TEST_F(OperationQueueTest, DestroyingQueueWakesAWaitingReportInsteadOfHanging) {
    Recorder recorder;
    ReporterOutcome outcome;
    {
        orv::OperationQueue queue;
        queue.addOperation(std::make_unique<Reporter>(&recorder, 0, outcome));
        // The main thread never runs its event loop, so the report cannot be handled.
        ASSERT_TRUE(waitWithoutEvents([&] { return outcome.awaitsReport(); }));
    }
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.lastSent);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.seen.empty());
}

TEST_F(OperationQueueTest, ReportToDestroyedObserverIsDroppedWithoutHanging) {
    auto* recorder = new Recorder;
    ReporterOutcome outcome;
    orv::OperationQueue queue;
    queue.addOperation(std::make_unique<Reporter>(recorder, 0, outcome));
    ASSERT_TRUE(waitWithoutEvents([&] { return outcome.awaitsReport(); }));
    delete recorder;
    orv::test::processEventsUntil([&] { return outcome.ended.load(); }, std::chrono::seconds(5));
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.lastSent);
}

// Records whether it ran or was told that it could not start; the record outlives the operation.
struct StartRecord {
    std::atomic<bool> ran{false};
    bool toldCannotStart = false;
};
class StartProbe : public orv::Operation {
  public:
    explicit StartProbe(StartRecord& record) : record_(record) {}
    void main() override { record_.ran = true; }
    void cannotStart() override { record_.toldCannotStart = true; }

  private:
    StartRecord& record_;
};

TEST_F(OperationQueueTest, OperationWithoutAThreadIsToldSoAndNothingIsThrown) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a child under a process limit";
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A user allowed no more processes than it has: every thread creation fails.
        const rlimit none{0, 0};
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::setrlimit(RLIMIT_NPROC, &none) != 0) {
            ::_exit(3);
        }
        StartRecord record;
        int status = 0;
        try {
            orv::OperationQueue queue;
            queue.addOperation(std::make_unique<StartProbe>(record));
            status = record.toldCannotStart && !record.ran && queue.operationCount() == 0 ? 0 : 1;
        } catch (...) {
            status = 2;
        }
        ::_exit(status);  // no exit handlers: they could need a thread
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not told, 2: threw, 3: could not set the limit";
}

// Sees whether the reporting operation had already gone on when the waiting report arrived.
class EndWatcher : public QObject, public StepObserver {
    Q_OBJECT
  public:
    ReporterOutcome outcome;
    std::vector<bool> endedWhenHandled;
    void step(int) override {}
    void finishWith(const QString&) override { endedWhenHandled.push_back(outcome.ended.load()); }
};

TEST_F(OperationQueueTest, WaitingReportBlocksWorkerUntilHandled) {
    EndWatcher watcher;
    orv::OperationQueue queue;
    queue.addOperation(std::make_unique<Reporter>(&watcher, 0, watcher.outcome));
    // The report is queued and the worker blocked before the event loop runs it.
    ASSERT_TRUE(waitWithoutEvents([&] { return watcher.outcome.awaitsReport(); }));
    orv::test::processEventsUntil([&] { return watcher.outcome.ended.load(); },
                                  std::chrono::seconds(5));
    EXPECT_EQ(watcher.endedWhenHandled, std::vector<bool>{false});
    EXPECT_TRUE(watcher.outcome.lastSent);
}

#include "OperationQueueTest.moc"
