/*
 * Publishers store a numbered value under the mutex and post a wake-up to the context's thread,
 * which reads the newest value, delivers it and records its number as handled. Waiters compare
 * that number with their own, so delivery of a newer value releases them too.
 */
#include "updater/services/download/ProgressSlot.h"

#include <QMetaObject>

namespace orv {

ProgressSlot::WakeUp::~WakeUp() {
    if (!ran) {
        std::lock_guard lock(shared->mutex);
        shared->closed = true;
    }
    shared->delivered.notify_all();
}

void ProgressSlot::WakeUp::run(const Delivery& deliver) {
    ran = true;
    int value = 0;
    std::uint64_t number = 0;
    bool awaited = false;
    {
        std::lock_guard lock(shared->mutex);
        // Cleared in the same locked step that reads the value, so a value published during
        // deliver() posts a wake-up of its own.
        shared->waking = false;
        if (shared->closed) {
            return;
        }
        value = shared->latest;
        number = shared->published;
        awaited = number == shared->awaited;
    }
    // Called without the mutex, so the function may itself publish() or close().
    deliver(value, awaited);
    {
        std::lock_guard lock(shared->mutex);
        shared->handled = number;
    }
    shared->delivered.notify_all();
}

ProgressSlot::ProgressSlot(QObject* context, Delivery deliver)
    : context_(context), deliver_(std::move(deliver)) {}

void ProgressSlot::publish(int value) {
    store(value, false);
}

bool ProgressSlot::publishAndWait(int value) {
    const std::uint64_t number = store(value, true);
    if (number == 0) {
        return false;
    }
    std::unique_lock lock(shared_->mutex);
    shared_->delivered.wait(lock, [&] { return shared_->closed || shared_->handled >= number; });
    return shared_->handled >= number;
}

void ProgressSlot::close() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
    }
    shared_->delivered.notify_all();
}

// The number of the value stored; 0 when nothing is ever delivered.
std::uint64_t ProgressSlot::store(int value, bool awaited) {
    std::uint64_t number = 0;
    {
        std::lock_guard lock(shared_->mutex);
        if (!deliver_ || !context_ || shared_->closed) {
            return 0;
        }
        shared_->latest = value;
        // Numbers start at 1, which leaves 0 free to mean refused.
        number = ++shared_->published;
        if (awaited) {
            shared_->awaited = number;
        }
        if (shared_->waking) {
            return number;
        }
        shared_->waking = true;
    }
    // Posted with the mutex released, because a wake-up destroyed without running locks it. The
    // shared_ptr lets copies of the lambda share one WakeUp, whose destructor then runs once.
    QMetaObject::invokeMethod(
        context_.data(),
        [wakeUp = std::make_shared<WakeUp>(shared_), context = context_, deliver = deliver_]() {
            if (context) {
                wakeUp->run(deliver);
            }
        },
        Qt::QueuedConnection);
    return number;
}

}  // namespace orv
