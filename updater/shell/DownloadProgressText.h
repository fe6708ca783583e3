#pragma once

#include <cstdint>
#include <string>

namespace orv {

// The progress line shown for every download report.
class DownloadProgressText {
  public:
    struct Line {
        std::int32_t percent;  // what the bar shows
        std::string text;      // UTF-8
    };

    // "NM", "NKB" or "NB": whole units of a speed in bytes per second.
    static std::string speedDesc(std::uint64_t bytesPerSecond);

    // `percent` is the download's report, `size` the package size the service announced, `start`
    // and `now` seconds since the epoch; the three texts are the localised label and units.
    // `keptPercent` of the package came before this transfer (a resumed download): the speed and
    // the remaining time count only what came since.
    static Line progressLine(std::int32_t percent, std::uint64_t size, std::int32_t start,
                             std::int32_t now, const std::string& label, const std::string& unit,
                             const std::string& shortUnit, std::int32_t keptPercent = 0);
};

}  // namespace orv
