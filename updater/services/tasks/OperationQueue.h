#pragma once

#include "updater/services/tasks/Operation.h"

#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace orv {

// Runs each added operation at once on a worker thread of its own (no concurrency limit, at a
// background priority) and
// releases it when it has ended. Destroying the queue cancels every operation still running and
// waits for them; operations must therefore end promptly once cancelled.
class OperationQueue {
  public:
    // The nice value of the worker threads (threads they start inherit it), so that writing and
    // hashing a large package never keep the window's thread waiting for a core.
    static constexpr int kBackgroundNice = 5;

    OperationQueue() = default;
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;
    ~OperationQueue();

    // Starts the operation; when no thread can be created, calls its cannotStart() instead and
    // releases it.
    void addOperation(std::unique_ptr<Operation> operation);

    // Cancels every running operation and waits until all have ended.
    void cancelAllAndWait();

    // Number of operations that have not ended yet.
    std::size_t operationCount();

  private:
    struct Entry {
        std::unique_ptr<Operation> operation;
        std::thread thread;
        std::atomic<bool> finished{false};
    };
    void reapFinished();

    std::mutex mutex_;
    std::list<std::shared_ptr<Entry>> entries_;
};

}  // namespace orv
