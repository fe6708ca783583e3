/*
 * Gives each operation a thread and an entry that owns both, kept in a list under one mutex. A
 * worker marks its entry finished as its last step; later calls to addOperation() or
 * operationCount() join and release such entries. Joins happen on entries already taken off the
 * list, with the mutex free.
 */
#include "updater/services/tasks/OperationQueue.h"

#include <sys/resource.h>
#include <unistd.h>

#include <system_error>

namespace orv {

OperationQueue::~OperationQueue() {
    cancelAllAndWait();
}

void OperationQueue::addOperation(std::unique_ptr<Operation> operation) {
    if (!operation) {
        return;
    }
    reapFinished();
    auto entry = std::make_shared<Entry>();
    entry->operation = std::move(operation);
    {
        // Held until the entry is listed, so no other caller sees it before its thread is
        // assigned.
        std::lock_guard lock(mutex_);
        try {
            entry->thread = std::thread([raw = entry.get()] {
                // Operations work in the background: the window's thread goes first.
                ::setpriority(PRIO_PROCESS, ::gettid(), kBackgroundNice);
                raw->operation->main();
                raw->finished.store(true);
            });
            entries_.push_back(entry);
            return;
        } catch (const std::system_error&) {
            // No thread to be had (e.g. the process limit is reached).
        }
    }
    entry->operation->cannotStart();
}

void OperationQueue::cancelAllAndWait() {
    std::list<std::shared_ptr<Entry>> entries;
    {
        std::lock_guard lock(mutex_);
        entries.swap(entries_);
    }
    // All are cancelled before the first join, so they wind down side by side instead of one after
    // another.
    for (auto& entry : entries) {
        entry->operation->cancel();
    }
    for (auto& entry : entries) {
        if (entry->thread.joinable()) {
            entry->thread.join();
        }
    }
}

std::size_t OperationQueue::operationCount() {
    reapFinished();
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void OperationQueue::reapFinished() {
    std::list<std::shared_ptr<Entry>> done;
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if ((*it)->finished.load()) {
                done.push_back(*it);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // These joins are brief: the finished flag is set after main() has returned.
    for (auto& entry : done) {
        entry->thread.join();
    }
}

}  // namespace orv
