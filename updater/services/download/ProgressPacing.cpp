/*
 * Remembers the last report let through with its time, and no more than one newer report waiting;
 * admits() and heldBack() both finish in show(), which restarts the gap and drops whatever waited.
 */
#include "updater/services/download/ProgressPacing.h"

namespace orv {

bool ProgressPacing::admits(Report report, int percentage, std::int64_t second,
                            std::int64_t millis) {
    const Shown next{percentage, second};
    if (report == Report::Block && shown_) {
        if (*shown_ == next) {
            return false;
        }
        // After a report at 1000 ms, a change at 1030 waits and one at 1050 goes.
        if (percentage != 100 && millis - shownAt_ < kShortestGap.count()) {
            held_ = next;
            return false;
        }
    }
    show(next, millis);
    return true;
}

std::optional<int> ProgressPacing::heldBack(std::int64_t millis) {
    if (!held_ || millis - shownAt_ < kShortestGap.count()) {
        return std::nullopt;
    }
    const int percentage = held_->percentage;
    show(*held_, millis);
    return percentage;
}

void ProgressPacing::show(Shown shown, std::int64_t millis) {
    shown_ = shown;
    shownAt_ = millis;
    held_.reset();
}

}  // namespace orv
