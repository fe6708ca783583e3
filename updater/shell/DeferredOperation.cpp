/*
 * Builds the real operation on the worker thread, then runs it there and forwards cancellation to
 * it through wake().
 */
#include "updater/shell/DeferredOperation.h"

namespace orv {

DeferredOperation::DeferredOperation(NetworkSource source, Make make, Unavailable unavailable)
    : source_(source), make_(std::move(make)), unavailable_(std::move(unavailable)) {}

void DeferredOperation::main() {
    if (isCancelled()) {
        return;
    }
    const NetworkOperations* operations = source_();
    std::unique_ptr<Operation> operation = operations ? make_(*operations) : nullptr;
    if (!operation) {
        if (!isCancelled()) {
            unavailable_(*this);
        }
        return;
    }
    Operation* running = operation.get();
    {
        // Cancelling sets the flag before it calls wake(). So either wake() finds the operation
        // stored here, or the check below sees the flag. The lock is released before main(), so
        // wake() can get in while it runs.
        std::lock_guard lock(mutex_);
        operation_ = std::move(operation);
    }
    // A cancel that came while the operation was made found nothing to pass on.
    if (isCancelled()) {
        running->cancel();
        return;
    }
    running->main();
}

void DeferredOperation::cannotStart() {
    unavailable_(*this);
}

void DeferredOperation::wake() {
    std::lock_guard lock(mutex_);
    if (operation_) {
        operation_->cancel();
    }
}

}  // namespace orv
