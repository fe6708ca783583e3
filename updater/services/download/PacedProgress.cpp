/*
 * Passes a download's percentages from the publishing thread to refreshUpdate on the observer's
 * thread. block and response put them into slot_, whose callback runs deliver; a change the pacing
 * holds back waits for a timer that ends in deliverHeldBack. Callback and timer share the State
 * through a shared_ptr, so a timer can still fire after the object is gone.
 */
#include "updater/services/download/PacedProgress.h"

#include <QTimer>

#include <chrono>
#include <ctime>

namespace orv {

namespace {

std::int64_t steadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PacedProgress::PacedProgress(ReportTarget<DownloadObserver> observer)
    : slot_(observer.context(), [state = state_](int percentage, bool response) {
          deliver(state, percentage, response);
      }) {
    state_->context = observer.context();
    state_->observer = observer.observer();
}

void PacedProgress::block(int percentage) {
    // Paired with the wall-clock second: 41 twice within one second is handed over once, and again
    // in the next second.
    const std::pair<int, std::int64_t> block{percentage, std::time(nullptr)};
    if (lastBlock_ == block) {
        return;
    }
    lastBlock_ = block;
    slot_.publish(percentage);
}

bool PacedProgress::response(int percentage) {
    // Forgets the last block, so the next one is handed over even with the same percentage in the
    // same second.
    lastBlock_.reset();
    return slot_.publishAndWait(percentage);
}

void PacedProgress::close() {
    state_->ended = true;
    slot_.close();
}

void PacedProgress::deliver(const std::shared_ptr<State>& state, int percentage, bool response) {
    const auto report = response ? ProgressPacing::Report::Response : ProgressPacing::Report::Block;
    if (state->pacing.admits(report, percentage, std::time(nullptr), steadyMillis())) {
        state->observer->refreshUpdate(percentage);
    } else {
        awaitGap(state);
    }
}

void PacedProgress::awaitGap(const std::shared_ptr<State>& state) {
    if (state->pacing.holdsBack() && !state->timing && state->context) {
        state->timing = true;
        QTimer::singleShot(ProgressPacing::kShortestGap, state->context.data(),
                           [state] { deliverHeldBack(state); });
    }
}

void PacedProgress::deliverHeldBack(const std::shared_ptr<State>& state) {
    // Cleared first, because awaitGap below starts no timer while it is set.
    state->timing = false;
    if (state->ended) {
        return;
    }
    if (const std::optional<int> held = state->pacing.heldBack(steadyMillis())) {
        state->observer->refreshUpdate(*held);
    } else {
        awaitGap(state);  // the gap after a newer change has not passed yet
    }
}

}  // namespace orv
