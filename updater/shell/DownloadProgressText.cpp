#include "updater/shell/DownloadProgressText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orv {

namespace {

// 1/1024, exact in binary: two factors of it turn bytes into mebibytes.
constexpr double kPerKibi = 0.0009765625;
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

// The bytes `percent` of `size` stand for: a 64-bit product (the percentage taken as signed, the
// product read as unsigned) divided by 100.
double bytesAt(std::uint64_t size, std::int32_t percent) {
    const std::uint64_t product =
        size * static_cast<std::uint64_t>(static_cast<std::int64_t>(percent));
    return static_cast<double>(product) / 100.0;
}

}  // namespace

std::string DownloadProgressText::speedDesc(std::uint64_t bytesPerSecond) {
    const auto mebibytes = static_cast<std::int32_t>(bytesPerSecond >> 20);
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

    const double done = bytesAt(size, p);
    // What this transfer brought; a fresh download's reports count whole.
    const std::int32_t kept = std::clamp(keptPercent, 0, 100);
    const std::int32_t came = p - kept;
    const double divisor = elapsed == 0 ? 1.0 : static_cast<double>(elapsed);
    const std::int32_t speed = came > 0 ? truncToInt32(bytesAt(size, came) / divisor) : 0;
    const std::string speedText =
        speedDesc(static_cast<std::uint64_t>(static_cast<std::int64_t>(speed)));

    const auto totalMB = static_cast<std::int32_t>(size >> 20);
    std::int32_t doneMB = truncToInt32(done * kPerKibi * kPerKibi);
    if (doneMB == 0) {
        doneMB = 1;
    }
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
                       std::to_string(doneMB) + " /" + (totalMB >= 0 ? " " : "") +
                       std::to_string(totalMB) + "MB(" + speedText + "/" + shortUnit + ")";
    return {p, std::move(text)};
}

}  // namespace orv
