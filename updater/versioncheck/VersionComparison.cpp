/*
 * Splits both versions into digit strings and compares them pair by pair from the left until one
 * differs. The digits are never converted to integers, so a long number cannot overflow.
 */
#include "updater/versioncheck/VersionComparison.h"

#include <vector>

namespace orv {
namespace {

// The numbers of `version` without their leading zeros; nothing when it is not a version.
std::optional<std::vector<std::string_view>> numbers(std::string_view version) {
    // The parts are views into `version`, so its characters must outlive them.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        // After the last dot, find gives npos, which min turns into the end of the text. In "2.1."
        // the part after the last dot is then empty, and the version is refused.
        const std::size_t dot = std::min(version.find('.', start), version.size());
        std::string_view part = version.substr(start, dot - start);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        // A part of zeros only, such as "000", is removed whole, so the empty view stands for 0.
        part.remove_prefix(std::min(part.find_first_not_of('0'), part.size()));
        parts.push_back(part);
        if (dot == version.size()) {
            return parts;
        }
        start = dot + 1;
    }
}

// Needs numbers without leading zeros: then the longer one is larger ("10" over "9"), and at equal
// length text order is number order.
int compareNumbers(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

std::optional<int> VersionComparison::compare(std::string_view a, std::string_view b) {
    const auto left = numbers(a);
    const auto right = numbers(b);
    if (!left || !right) {
        return std::nullopt;
    }
    const std::size_t count = std::max(left->size(), right->size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view x = i < left->size() ? (*left)[i] : std::string_view();
        const std::string_view y = i < right->size() ? (*right)[i] : std::string_view();
        if (const int order = compareNumbers(x, y); order != 0) {
            return order;
        }
    }
    return 0;
}

bool VersionComparison::isNewer(std::string_view offered, std::string_view installed) {
    const auto order = compare(offered, installed);
    return order && *order > 0;
}

}  // namespace orv
