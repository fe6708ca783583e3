#pragma once

#include "updater/services/tasks/ReportTarget.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace orv {

// A unit of work that an OperationQueue runs once on a worker thread.
//
// An operation reaches its observer only through reports: a call of one of the methods of the
// observer's interface, made on the observer's thread, in the order the reports are sent. A
// waiting report blocks the worker until the observer has handled it, or until the operation is
// cancelled.
class Operation {
  public:
    Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    virtual ~Operation() = default;

    virtual void main() = 0;

    // Called instead of main() when no thread can be started for the operation, on the thread
    // that added it. Reports the operation's failure as main() would, without waiting.
    virtual void cannotStart() {}

    // Asks the operation to end soon. Wakes a waiting report and calls wake(); safe from any
    // thread.
    void cancel();
    bool isCancelled() const { return cancelled_->load(); }
    // Whether the worker is blocked in a waiting report.
    bool awaitsReport() const;

  protected:
    enum class Delivery { NoWait, Wait };

    // Calls (observer->*method)(args...) on the observer's thread. Returns false when the report
    // was not sent (no observer) or, when waiting, was not handled before cancel().
    template <typename Interface, typename... Params, typename... Args>
    bool report(const ReportTarget<Interface>& target, void (Interface::*method)(Params...),
                Delivery delivery, const Args&... args);

    // Interrupts whatever the operation is blocked in. Runs on the thread that cancels.
    virtual void wake() {}

  private:
    struct Latch {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
        std::atomic<bool> handled{false};
        void set();
    };
    // Sets the latch when the queued call is destroyed, whether it ran or was dropped.
    // Not copyable: a copy's destruction would set the latch before the call has run.
    struct LatchSetter {
        explicit LatchSetter(std::shared_ptr<Latch> l) : latch(std::move(l)) {}
        LatchSetter(const LatchSetter&) = delete;
        LatchSetter& operator=(const LatchSetter&) = delete;
        ~LatchSetter() { latch->set(); }
        std::shared_ptr<Latch> latch;
    };
    bool waitFor(const std::shared_ptr<Latch>& latch);

    // Shared with queued reports, so that none is delivered once the operation is cancelled.
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    mutable std::mutex waitMutex_;
    std::shared_ptr<Latch> waiting_;
};

template <typename Interface, typename... Params, typename... Args>
bool Operation::report(const ReportTarget<Interface>& target, void (Interface::*method)(Params...),
                       Delivery delivery, const Args&... args) {
    if (isCancelled() || target.context() == nullptr) {
        return false;
    }
    auto latch = std::make_shared<Latch>();
    auto setter = std::make_shared<LatchSetter>(latch);
    QPointer<QObject> context(target.context());
    QMetaObject::invokeMethod(
        target.context(),
        [context, observer = target.observer(), method, setter, cancelled = cancelled_, args...]() {
            if (context && !cancelled->load()) {
                (observer->*method)(args...);
                setter->latch->handled.store(true);
            }
        },
        Qt::QueuedConnection);
    setter.reset();
    return delivery == Delivery::NoWait || waitFor(latch);
}

}  // namespace orv
