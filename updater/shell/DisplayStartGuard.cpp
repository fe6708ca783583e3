/*
 * Swaps in a Qt message handler for the guard's lifetime. Ordinary messages are queued under a
 * static mutex and replayed by the destructor; a fatal one ends the process from inside the
 * handler.
 */
#include "updater/shell/DisplayStartGuard.h"

#include <unistd.h>

#include <cstring>
#include <utility>

namespace orv {

std::mutex DisplayStartGuard::mutex_;
DisplayStartGuard* DisplayStartGuard::active_ = nullptr;

DisplayStartGuard::DisplayStartGuard(std::function<void()> beforeExit)
    : beforeExit_(std::move(beforeExit)) {
    {
        const std::lock_guard lock(mutex_);
        active_ = this;
    }
    previous_ = qInstallMessageHandler(&DisplayStartGuard::handle);
}

DisplayStartGuard::~DisplayStartGuard() {
    // The earlier handler returns first, so messages logged from here on are no longer queued.
    qInstallMessageHandler(previous_);
    std::vector<Held> kept;
    {
        const std::lock_guard lock(mutex_);
        active_ = nullptr;
        kept.swap(held_);
    }
    const QMessageLogContext context;
    for (const Held& held : kept) {
        previous_(held.type, context, held.text);
    }
}

void DisplayStartGuard::handle(QtMsgType type, const QMessageLogContext& /*context*/,
                               const QString& text) {
    if (type == QtFatalMsg) {
        // The platform could not be started; the toolkit would abort after this returns.
        [[maybe_unused]] const ssize_t n =
            ::write(STDERR_FILENO, kNoDisplayMessage, std::strlen(kNoDisplayMessage));
        // Copied out and called with the mutex free: if it logs, or waits for a thread that does,
        // handle() needs that mutex again.
        std::function<void()> beforeExit;
        {
            const std::lock_guard lock(mutex_);
            if (active_ != nullptr) {
                beforeExit = active_->beforeExit_;
            }
        }
        if (beforeExit) {
            beforeExit();
        }
        ::_exit(0);
    }
    const std::lock_guard lock(mutex_);
    if (active_ != nullptr) {
        active_->held_.push_back({type, text});
    }
}

}  // namespace orv
