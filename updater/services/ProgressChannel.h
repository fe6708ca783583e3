#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace orv {

// Hands int reports from a worker to one method of an observer on the observer's thread without
// waiting: every value pushed becomes one call, in order. Values pushed between two flushes
// travel in one posted event, so a fast transfer does not wake the observer's thread per block.
class ProgressChannel {
  public:
    // `method` must be an invokable method of `observer` taking one int; otherwise nothing is
    // ever delivered.
    ProgressChannel(QObject* observer, const char* method);

    bool isOpen() const { return method_.isValid(); }
    // Queues one report; nothing is sent before flush().
    void push(int value);
    bool hasQueued() const { return !queued_.empty(); }
    // Sends the queued reports (one posted event for all of them).
    void flush();
    // No report is delivered after this, not even one already sent. Safe from any thread.
    void close();

  private:
    struct Shared {
        std::mutex mutex;
        std::vector<int> sent;  // flushed, not yet delivered
        std::atomic<bool> closed{false};
    };
    QPointer<QObject> observer_;
    QMetaMethod method_;
    std::vector<int> queued_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace orv
