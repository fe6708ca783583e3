// A thousand version checks in one process, through the queue as the window runs them, against a
// service that answers in every way it may: after warm-up they hold no more memory, and the leak
// check at exit (sanitizer builds) finds nothing.

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MemoryUse.h"
#include "tests/support/QtTestSupport.h"
#include "updater/services/tasks/OperationQueue.h"
#include "updater/versioncheck/OrvVersionCheckOperation.h"

#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// Tallies results as they are delivered. Q_OBJECT in a .cpp file needs the moc include at the end,
// or the class's meta-object code is not built.
class CountingObserver : public QObject, public orv::CheckObserver {
    Q_OBJECT
  public:
    int checks = 0;
    int failures = 0;
    void finishCheck(const orv::VersionInfo& info) override {
        ++checks;
        failures += info.isConnectionError() ? 1 : 0;
    }
};

TEST(VersionCheckSoak, AThousandChecksHoldNoMoreMemoryAfterWarmUp) {
    orv::test::application();
    orv::test::LoopbackHttpServer loopback;
    // Atomic because the HTTP server calls the handler on its own threads.
    std::atomic<int> requests{0};
    loopback.server().Post("/", [&](const httplib::Request&, httplib::Response& response) {
        // The old count picks the reply, so requests 0 to 3 get an offer, an empty object, a 503
        // and text that is not JSON, and request 4 starts again.
        switch (requests++ % 4) {
            case 0:
                response.set_content(
                    R"({"Hash": "ab", "CSoftID": 2, "Desp": "http://127.0.0.1/notes", "ErrCode": 0,
                        "Sign": "s", "DownloadUrl": "http://127.0.0.1/p.pkg", "InstallType": 1,
                        "NewVer": "2.2.1700.400", "Flags": 1, "File": "p.pkg", "Size": "31457280"})",
                    "application/json");
                break;
            case 1:
                response.set_content("{}", "application/json");
                break;
            case 2:
                response.status = 503;
                break;
            default:
                response.set_content("not json", "text/plain");
        }
    });
    ASSERT_TRUE(loopback.start());

    orv::VersionCheckClient::Settings settings;
    settings.serviceUrl = loopback.url();
    settings.uin = "20480512";
    CountingObserver observer;
    orv::OperationQueue queue;
    // A failed ASSERT leaves only this lambda, so a timeout ends the batch but not the test; the
    // total checked below then falls short.
    const auto runChecks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const int before = observer.checks;
            queue.addOperation(std::make_unique<orv::OrvVersionCheckOperation>(
                &observer, "2.1.1620.400", settings));
            // Waits for the result and for an empty queue, so checks never overlap and no finished
            // operation is still held when memory is measured.
            ASSERT_TRUE(orv::test::processEventsUntil(
                [&] { return observer.checks > before && queue.operationCount() == 0; }));
        }
    };

    // One hundred checks go through each reply 25 times, so one-off allocations on every path
    // happen before the baseline is taken.
    runChecks(100);
    const auto afterWarmUp = orv::test::MemoryUse::now();
    runChecks(900);

    EXPECT_EQ(observer.checks, 1000);
    // The 503 and the non-JSON reply fail while the empty object succeeds, so 2 of every 4 checks
    // fail. The exact 500 relies on one request per check, since a repeated request would shift
    // the cycle.
    EXPECT_EQ(observer.failures, 500);
    orv::test::MemoryUse::now().expectNoGrowthSince(afterWarmUp, 256u * 1024, 8u * 1024 * 1024);
}

}  // namespace

#include "VersionCheckSoakTest.moc"
