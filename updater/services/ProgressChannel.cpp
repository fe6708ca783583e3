/*
 * Carries int reports from a worker to an observer's method through Qt's event queue. push()
 * gathers them in queued_, flush() moves them to the shared list, and the posted function empties
 * that list on the observer's thread.
 */
#include "updater/services/ProgressChannel.h"

#include "updater/services/Operation.h"

namespace orv {

ProgressChannel::ProgressChannel(QObject* observer, const char* method) : observer_(observer) {
    const QMetaMethod found = Operation::observerMethod(observer, method);
    if (found.isValid() && found.parameterCount() == 1 &&
        found.parameterMetaType(0) == QMetaType::fromType<int>()) {
        method_ = found;
    }
}

void ProgressChannel::push(int value) {
    if (isOpen()) {
        queued_.push_back(value);
    }
}

void ProgressChannel::flush() {
    if (queued_.empty() || shared_->closed.load()) {
        queued_.clear();
        return;
    }
    // If 10 and 11 are flushed and 12 follows before the event runs, 12 joins the list and one
    // event delivers all three.
    bool post = false;
    {
        std::lock_guard lock(shared_->mutex);
        // An event already on its way delivers these too; otherwise post one.
        post = shared_->sent.empty();
        shared_->sent.insert(shared_->sent.end(), queued_.begin(), queued_.end());
    }
    queued_.clear();
    if (!post) {
        return;
    }
    // The function holds its own reference to the shared state, so it can still run after the
    // channel is gone.
    QMetaObject::invokeMethod(
        observer_.data(),
        [shared = shared_, target = observer_, method = method_]() {
            std::vector<int> values;
            {
                std::lock_guard lock(shared->mutex);
                // Taking the whole list makes the next flush() post a new event, and the lock is
                // released before the observer is called.
                values.swap(shared->sent);
            }
            for (const int value : values) {
                // Checked before each value, because an earlier call may have deleted the observer
                // or closed the channel.
                if (!target || shared->closed.load()) {
                    return;
                }
                method.invoke(target.data(), Qt::DirectConnection, Q_ARG(int, value));
            }
        },
        Qt::QueuedConnection);
}

void ProgressChannel::close() {
    shared_->closed.store(true);
}

}  // namespace orv
