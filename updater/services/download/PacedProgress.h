#pragma once

#include "updater/services/download/DownloadObserver.h"
#include "updater/services/download/ProgressPacing.h"
#include "updater/services/download/ProgressSlot.h"
#include "updater/services/tasks/ReportTarget.h"

#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace orv {

// Carries a download's progress to the observer's refreshUpdate through one ProgressSlot and
// paces it on the observer's thread (ProgressPacing), where the window draws it. A change held
// back goes when a single-shot timer of the gap fires, unless a newer change has gone meanwhile
// or the transfer has ended; the timer runs whatever the network does.
class PacedProgress {
  public:
    explicit PacedProgress(ReportTarget<DownloadObserver> observer);

    // A block's percentage; never waits. The window draws a percentage in a second: a block that
    // changes neither since the last one handed over does not wake the observer's thread.
    void block(int percentage);
    // A response's percentage, always shown: waits until the observer has it. False when it was
    // not delivered (closed, observer gone).
    bool response(int percentage);
    // No held-back change goes after this; percentages already handed over still do.
    void end() { state_->ended = true; }
    // Nothing goes after this, and a waiting response() returns. Safe from any thread.
    void close();

  private:
    struct State {
        QPointer<QObject> context;
        DownloadObserver* observer = nullptr;
        ProgressPacing pacing;  // observer's thread only
        bool timing = false;    // a timer for the held-back change runs
        std::atomic<bool> ended{false};
    };
    static void deliver(const std::shared_ptr<State>& state, int percentage, bool response);
    // Starts the timer for a change held back, unless it runs.
    static void awaitGap(const std::shared_ptr<State>& state);
    static void deliverHeldBack(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    ProgressSlot slot_;
    // The publisher's thread only: the last block handed over, and its wall-clock second.
    std::optional<std::pair<int, std::int64_t>> lastBlock_;
};

}  // namespace orv
