#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace orv {

// Decides which progress reports of a download go to the window. Within one download the window
// makes its bar and its line from the percentage and the current second alone, so a block whose
// report changes neither would draw the same again: it is not sent. A change that comes less than
// kShortestGap after the last report sent is held back, unless it completes the body: a later
// block replaces it, and heldBack() hands it over once the gap has passed. However fast the
// package comes, the window draws at most one progress change per gap, and it never keeps showing
// less than has come for longer than that. A response's report always goes (the first of each
// body, and the operation waits for it).
class ProgressPacing {
  public:
    static constexpr std::chrono::milliseconds kShortestGap{50};
    enum class Report { Response, Block };

    // Whether this report goes to the window; one that goes counts as shown from then on.
    // `second`: the wall-clock second (seconds since the epoch) the report is made in; `millis`:
    // a steady clock, in milliseconds.
    bool admits(Report report, int percentage, std::int64_t second, std::int64_t millis);
    // The percentage of a change held back, once the gap after the last report has passed; it
    // counts as shown from then on.
    std::optional<int> heldBack(std::int64_t millis);
    bool holdsBack() const { return held_.has_value(); }

  private:
    struct Shown {
        int percentage;
        std::int64_t second;
        bool operator==(const Shown&) const = default;
    };
    void show(Shown shown, std::int64_t millis);

    std::optional<Shown> shown_;
    std::int64_t shownAt_ = 0;
    std::optional<Shown> held_;
};

}  // namespace orv
