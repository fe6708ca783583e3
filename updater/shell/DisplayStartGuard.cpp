#include "updater/shell/DisplayStartGuard.h"

#include <unistd.h>

#include <cstring>

namespace orv {

DisplayStartGuard* DisplayStartGuard::active_ = nullptr;

DisplayStartGuard::DisplayStartGuard() {
    active_ = this;
    previous_ = qInstallMessageHandler(&DisplayStartGuard::handle);
}

DisplayStartGuard::~DisplayStartGuard() {
    qInstallMessageHandler(previous_);
    active_ = nullptr;
    const QMessageLogContext context;
    for (const Held& held : held_) {
        previous_(held.type, context, held.text);
    }
}

void DisplayStartGuard::handle(QtMsgType type, const QMessageLogContext& /*context*/,
                               const QString& text) {
    if (type == QtFatalMsg) {
        // The platform could not be started; the toolkit would abort after this returns.
        [[maybe_unused]] const ssize_t n =
            ::write(STDERR_FILENO, kNoDisplayMessage, std::strlen(kNoDisplayMessage));
        ::_exit(0);
    }
    if (active_ != nullptr) {
        active_->held_.push_back({type, text});
    }
}

}  // namespace orv
