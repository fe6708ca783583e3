#pragma once

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace orv {

// Hands the latest int value of a worker to a function, on the thread of its context object. One
// slot holds the newest value not yet delivered, and at most one wake-up is on its way: a value
// published before the context's thread took the previous one replaces it, so a thread that falls
// behind gets the newest value instead of a backlog. Events posted to the context after publish()
// run after the value's delivery.
class ProgressSlot {
  public:
    // Runs on the context's thread: the value, and whether its publisher waits for it.
    using Delivery = std::function<void(int value, bool awaited)>;

    // Without a context or a function nothing is ever delivered; nor after the context is gone.
    ProgressSlot(QObject* context, Delivery deliver);

    // Makes `value` the one to deliver; posts a wake-up unless one is on its way.
    void publish(int value);
    // The same, then blocks until the value has been delivered (true), or until the slot is
    // closed or the context is gone (false).
    bool publishAndWait(int value);
    // No value is delivered after this, not even one already published, and a waiting
    // publishAndWait returns. Safe from any thread.
    void close();

  private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable delivered;
        bool closed = false;
        bool waking = false;          // a wake-up is on its way
        std::uint64_t published = 0;  // number of the newest value published
        std::uint64_t handled = 0;    // number of the newest value delivered
        std::uint64_t awaited = 0;    // number of the value a publisher waits for
        int latest = 0;
    };
    // Closes the slot when its wake-up goes without having run (its context is gone): nothing
    // would deliver what waits in it.
    struct WakeUp {
        explicit WakeUp(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
        WakeUp(const WakeUp&) = delete;
        WakeUp& operator=(const WakeUp&) = delete;
        ~WakeUp();
        void run(const Delivery& deliver);
        std::shared_ptr<Shared> shared;
        bool ran = false;
    };
    std::uint64_t store(int value, bool awaited);

    QPointer<QObject> context_;
    Delivery deliver_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace orv
