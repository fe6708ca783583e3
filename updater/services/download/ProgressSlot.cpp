#include "updater/services/download/ProgressSlot.h"

#include "updater/services/tasks/Operation.h"

namespace orv {

ProgressSlot::ProgressSlot(QObject* observer, const char* method) : observer_(observer) {
    const QMetaMethod found = Operation::observerMethod(observer, method);
    if (found.isValid() && found.parameterCount() == 1 &&
        found.parameterMetaType(0) == QMetaType::fromType<int>()) {
        method_ = found;
    }
}

void ProgressSlot::publish(int value) {
    if (!method_.isValid() || !observer_ || shared_->closed.load()) {
        return;
    }
    // Only the wake-up empties the slot: while it holds a value, a wake-up is on its way.
    if (shared_->latest.exchange(value) != kEmpty) {
        return;
    }
    QMetaObject::invokeMethod(
        observer_.data(),
        [shared = shared_, target = observer_, method = method_]() {
            const std::int64_t value = shared->latest.exchange(kEmpty);
            if (value == kEmpty || !target || shared->closed.load()) {
                return;
            }
            method.invoke(target.data(), Qt::DirectConnection, Q_ARG(int, int(value)));
        },
        Qt::QueuedConnection);
}

void ProgressSlot::close() {
    shared_->closed.store(true);
}

}  // namespace orv
