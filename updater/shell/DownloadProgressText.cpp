#include "updater/shell/DownloadProgressText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orv {

namespace {

// The remaining time shown never exceeds ten minutes.
constexpr std::int32_t kLongestRestSeconds = 600;

// Truncates toward zero, saturating at the 32-bit range (a plain conversion is undefined there).
std::int32_t truncToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    if (value <= kMin) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (value >= kMax) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

// The bytes `percent` (0..100) of `size` stand for, floor(size x percent / 100) in 64-bit
// integers: exact, and no size up to 2^64 - 1 overflows.
std::uint64_t bytesAt(std::uint64_t size, std::int32_t percent) {
    const auto share = static_cast<std::uint64_t>(percent);
    return size / 100 * share + size % 100 * share / 100;
}

}  // namespace

std::string DownloadProgressText::speedDesc(std::uint64_t bytesPerSecond) {
    const std::uint64_t mebibytes = bytesPerSecond >> 20;
    if (mebibytes > 0) {
        return std::to_string(mebibytes) + "M";
    }
    const std::uint64_t low = bytesPerSecond % 1048576;
    if (low >= 1024) {
        return std::to_string(low >> 10) + "KB";
    }
    return std::to_string(bytesPerSecond % 1024) + "B";
}

DownloadProgressText::Line DownloadProgressText::progressLine(
    std::int32_t percent, std::uint64_t size, std::int32_t start, std::int32_t now,
    const std::string& label, const std::string& unit, const std::string& shortUnit,
    std::int32_t keptPercent) {
    // A download without an announced length may report outside 0..100; the bar and the line
    // show the nearest meaningful value instead.
    std::int32_t p = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    if (p == 0) {
        p = 1;
    }
    // A clock that went back counts as no time elapsed.
    const std::int64_t elapsed = std::max<std::int64_t>(0, std::int64_t{now} - start);

    // What this transfer brought; a fresh download's reports count whole.
    const std::int32_t kept = std::clamp(keptPercent, 0, 100);
    const std::int32_t came = p - kept;
    const std::uint64_t done = bytesAt(size, p);
    const std::uint64_t speed =
        came > 0
            ? bytesAt(size, came) / static_cast<std::uint64_t>(std::max<std::int64_t>(1, elapsed))
            : 0;
    const std::string speedText = speedDesc(speed);

    const std::uint64_t totalMB = size >> 20;
    const std::uint64_t doneMB = std::max<std::uint64_t>(1, done >> 20);
    std::int32_t rest = 0;
    if (came > 0) {
        rest = truncToInt32(static_cast<double>(elapsed) * (100.0 - p) / came);
    } else if (elapsed > 0 && p < 100) {
        rest = kLongestRestSeconds;  // nothing came in the time that passed
    }
    if (rest > kLongestRestSeconds) {
        rest = kLongestRestSeconds;
    }

    std::string text = label + " " + std::to_string(rest) + " " + unit + "\xEF\xBC\x8D" +
                       std::to_string(doneMB) + " / " + std::to_string(totalMB) + "MB(" +
                       speedText + "/" + shortUnit + ")";
    return {p, std::move(text)};
}

}  // namespace orv
