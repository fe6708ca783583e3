#pragma once

#include <cstdint>
#include <optional>

namespace orv {

// Decides which progress reports of a download go to the window. Within one download the window
// makes its bar and its line from the percentage and the current second alone, so a block whose
// report changes neither would draw the same again: it is not sent. A response's report always goes
// (the first of each body, and the operation waits for it). The last block needs no rule of its
// own: when it is not sent, the window already shows what it would.
class ProgressPacing {
  public:
    enum class Report { Response, Block };

    // Whether this report goes to the window; one that goes counts as shown from then on.
    // `second`: the wall-clock second (seconds since the epoch) the report is made in.
    bool admits(Report report, int percentage, std::int64_t second);

  private:
    struct Shown {
        int percentage;
        std::int64_t second;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
};

}  // namespace orv
