#pragma once

#include <optional>
#include <string_view>

namespace orv {

// Orders versions written as dot-separated unsigned decimal numbers ("2.1.1620.400"), number by
// number; a missing number counts as 0, so "2.1" equals "2.1.0". Numbers of any length compare
// by value. Pure functions.
class VersionComparison {
  public:
    // Below, at or above 0 as `a` is older than, the same as or newer than `b`; nothing when
    // either is not such a version (empty, an empty part, anything but digits and dots).
    static std::optional<int> compare(std::string_view a, std::string_view b);
    // True only when both are versions and `offered` is the newer one.
    static bool isNewer(std::string_view offered, std::string_view installed);
};

}  // namespace orv
