#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>

namespace orv {

// Hands the latest int value of a worker to one method of an observer, on the observer's thread,
// without waiting. One slot holds the newest value not yet delivered, and at most one wake-up is
// on its way: a value published before the observer's thread took the previous one replaces it,
// so an observer thread that falls behind gets the newest value instead of a backlog. Events
// posted to the observer after publish() run after the value's delivery.
class ProgressSlot {
  public:
    // `method` must be an invokable method of `observer` taking one int; otherwise nothing is
    // ever delivered.
    ProgressSlot(QObject* observer, const char* method);

    // Makes `value` the one to deliver; posts a wake-up unless one is on its way.
    void publish(int value);
    // No value is delivered after this, not even one already published. Safe from any thread.
    void close();

  private:
    static constexpr std::int64_t kEmpty = INT64_MIN;  // no value waits (never an int)
    struct Shared {
        std::atomic<std::int64_t> latest{kEmpty};
        std::atomic<bool> closed{false};
    };
    QPointer<QObject> observer_;
    QMetaMethod method_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace orv
