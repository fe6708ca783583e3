/*
 * Blocks a worker on a latch until its queued report has run or been dropped, or until another
 * thread cancels the operation.
 */
#include "updater/services/tasks/Operation.h"

namespace orv {

void Operation::Latch::set() {
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    cv.notify_all();
}

void Operation::cancel() {
    cancelled_->store(true);
    std::shared_ptr<Latch> latch;
    {
        std::lock_guard lock(waitMutex_);
        latch = waiting_;
    }
    // Taking the latch's mutex before notifying keeps the wake-up from falling between the
    // waiter's check of isCancelled() and its sleep, where it would be lost.
    if (latch) {
        std::lock_guard lock(latch->mutex);
        latch->cv.notify_all();
    }
    wake();
}

bool Operation::awaitsReport() const {
    std::lock_guard lock(waitMutex_);
    return waiting_ != nullptr;
}

bool Operation::waitFor(const std::shared_ptr<Latch>& latch) {
    {
        std::lock_guard lock(waitMutex_);
        waiting_ = latch;
    }
    bool handled = false;
    {
        std::unique_lock lock(latch->mutex);
        latch->cv.wait(lock, [&] { return latch->done || isCancelled(); });
        handled = latch->handled.load();
    }
    std::lock_guard lock(waitMutex_);
    waiting_.reset();
    return handled;
}

}  // namespace orv
