/*
 * Runs version checks as operations against an HTTP server on the loopback and looks at what
 * reaches the observer. Most tests hand the operation to an OperationQueue; the observer's report
 * comes back while the test pumps Qt events, so a test that expects one has to keep processing
 * events until it arrives. The request handlers run on the server's threads and use the test's
 * locals by reference. The queue is declared after the server and the observer and so is destroyed
 * before them, which keeps both alive while a check may still use them.
 */
#include "tests/support/CheckSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/QtTestSupport.h"
#include "updater/services/tasks/OperationQueue.h"
#include "updater/versioncheck/OrvVersionCheckOperation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>

namespace {

using namespace std::chrono_literals;
using orv::OrvVersionCheckOperation;
using orv::VersionInfo;

// Keeps the latest report for the test to read. The fields have no lock, so they rely on
// finishCheck() running on the thread that also pumps the events, which onMainThread records.
class CheckRecorder : public QObject, public orv::CheckObserver {
    Q_OBJECT
  public:
    // Stays empty until a report comes, so a test can tell "nothing reported" from "a failure
    // reported".
    std::optional<VersionInfo> received;
    bool onMainThread = false;
    void finishCheck(const VersionInfo& info) override {
        received = info;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

// A check that only its end or a cancel ends, never its idle time.
orv::VersionCheckClient::Settings settingsFor(const std::string& url) {
    return orv::test::checkSettings(url, 600000ms);
}

class OrvVersionCheckOperationTest : public testing::Test {
  protected:
    // The application has to exist before the first test, because CheckRecorder dereferences
    // QCoreApplication::instance().
    static void SetUpTestSuite() { orv::test::application(); }
};

TEST_F(OrvVersionCheckOperationTest, KeepsItsVersion) {
    OrvVersionCheckOperation op(nullptr, "2.1.1620.400");
    EXPECT_EQ(op.version(), "2.1.1620.400");
    op.setVersion("2.2");
    EXPECT_EQ(op.version(), "2.2");
}

TEST_F(OrvVersionCheckOperationTest, ReportsTheRecordOnTheObserversThread) {
    orv::test::LoopbackHttpServer loopback;
    std::string cver;
    loopback.server().Post("/", [&](const httplib::Request& request, httplib::Response& response) {
        cver = request.body;
        response.set_content(R"({"Flags": 1, "NewVer": "2.2.1700.400", "Size": 10})",
                             "application/json");
    });
    ASSERT_TRUE(loopback.start());

    CheckRecorder observer;
    orv::OperationQueue queue;
    queue.addOperation(std::make_unique<OrvVersionCheckOperation>(&observer, "2.1.1620.400",
                                                                  settingsFor(loopback.url())));
    // Waits for both conditions, as the report and the removal from the queue are separate events
    // and either may be seen first.
    orv::test::processEventsUntil(
        [&] { return observer.received.has_value() && queue.operationCount() == 0; });
    ASSERT_TRUE(observer.received.has_value());
    EXPECT_TRUE(observer.onMainThread);
    EXPECT_FALSE(observer.received->isConnectionError());
    EXPECT_TRUE(observer.received->hasNewVersion());
    EXPECT_EQ(observer.received->version(), "2.2.1700.400");
    EXPECT_EQ(observer.received->size(), 10u);
    // The body is compared as text, so this also fixes the single blank after the colon.
    EXPECT_NE(cver.find(R"("CVer": "2.1.1620.400")"), std::string::npos) << cver;
}

TEST_F(OrvVersionCheckOperationTest, FailedCheckIsReportedToo) {
    orv::test::LoopbackHttpServer loopback;
    // The server does answer here, but with an error status; the observer must hear of that as a
    // connection error and not be left waiting.
    loopback.server().Post(
        "/", [&](const httplib::Request&, httplib::Response& response) { response.status = 503; });
    ASSERT_TRUE(loopback.start());
    CheckRecorder observer;
    orv::OperationQueue queue;
    queue.addOperation(
        std::make_unique<OrvVersionCheckOperation>(&observer, "2.1", settingsFor(loopback.url())));
    orv::test::processEventsUntil([&] { return observer.received.has_value(); });
    ASSERT_TRUE(observer.received.has_value());
    EXPECT_TRUE(observer.received->isConnectionError());
}

TEST_F(OrvVersionCheckOperationTest, CheckThatCannotStartIsReportedAsFailed) {
    CheckRecorder observer;
    OrvVersionCheckOperation op(&observer, "2.1", settingsFor("http://127.0.0.1:1"));
    op.cannotStart();  // on the observer's thread: must not wait for itself
    // Works whether the report was made directly inside cannotStart() or was posted to the event
    // loop.
    orv::test::processEventsUntil([&] { return observer.received.has_value(); });
    ASSERT_TRUE(observer.received.has_value());
    EXPECT_TRUE(observer.received->isConnectionError());
    EXPECT_TRUE(observer.onMainThread);
}

TEST_F(OrvVersionCheckOperationTest, WithoutAnObserverTheCheckRunsAndEnds) {
    orv::test::LoopbackHttpServer loopback;
    // Atomic because the handler counts on a server thread while the test reads the count on its
    // own.
    std::atomic<int> requests{0};
    loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        response.set_content("{}", "application/json");
    });
    ASSERT_TRUE(loopback.start());
    orv::OperationQueue queue;
    queue.addOperation(
        std::make_unique<OrvVersionCheckOperation>(nullptr, "2.1", settingsFor(loopback.url())));
    // Without an observer there is no report to wait for, so the queue running empty is the only
    // sign that the check has ended.
    orv::test::processEventsUntil([&] { return queue.operationCount() == 0; });
    EXPECT_EQ(queue.operationCount(), 0u);
    EXPECT_EQ(requests.load(), 1);
}

TEST_F(OrvVersionCheckOperationTest, DestroyingTheQueueEndsAStalledCheck) {
    orv::test::LoopbackHttpServer loopback;
    std::promise<void> arrived;
    loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
        // A promise can be set only once, and a second request would make this throw, so the test
        // relies on the check sending a single one.
        arrived.set_value();
        loopback.holdUntilReleased();
        response.set_content(R"({"Flags": 1})", "application/json");
    });
    ASSERT_TRUE(loopback.start());
    CheckRecorder observer;
    {
        orv::OperationQueue queue;
        queue.addOperation(std::make_unique<OrvVersionCheckOperation>(&observer, "2.1",
                                                                      settingsFor(loopback.url())));
        // Makes sure the request has reached the handler, so that the queue is destroyed around a
        // check that is waiting for its reply and not around one that has yet to start.
        ASSERT_EQ(arrived.get_future().wait_for(30s), std::future_status::ready);
    }  // would hang here if the blocked send could not be woken
    // Delivers a report that may still be posted; without this the next expectation would pass
    // even if one were on its way.
    QCoreApplication::processEvents();
    EXPECT_FALSE(observer.received.has_value());
}

}  // namespace

#include "OrvVersionCheckOperationTest.moc"
