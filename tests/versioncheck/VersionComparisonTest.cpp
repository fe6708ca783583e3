/*
 * Checks how two dotted version texts are ordered and when one counts as newer. A table feeds
 * compare, which gives 1, 0 or -1, or nullopt when a text is not digits separated by single dots.
 * isNewer builds on the same ordering and answers false for equal, older and unorderable pairs.
 */
#include "updater/versioncheck/VersionComparison.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using orv::VersionComparison;

TEST(VersionComparison, ComparesNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    const Case cases[] = {
        {"2.2.1700.400", "2.1.1620.400", 1},
        {"2.1.1620.400", "2.2.1700.400", -1},
        {"2.1.1620.400", "2.1.1620.400", 0},
        {"2.10", "2.9", 1},  // numbers, not text
        {"2.1", "2.1.0.0", 0},
        {"2.1.0.1", "2.1", 1},
        {"02.01", "2.1", 0},
        {"3", "2.99.99", 1},
        {"18446744073709551616", "18446744073709551615", 1},  // past 64 bits
        {"1.99999999999999999999", "1.100000000000000000000", -1},
        {"", "2.1", std::nullopt},
        {"2.1", "", std::nullopt},
        {"2..1", "2.1", std::nullopt},
        {"2.1.", "2.1", std::nullopt},
        {".2", "2", std::nullopt},
        {"2.1-beta", "2.1", std::nullopt},
        {"v2.2", "2.1", std::nullopt},
        {"2.2 ", "2.1", std::nullopt},
        {"+3", "2", std::nullopt},
        {"-1", "2", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionComparison::compare(c.a, c.b), c.order) << c.a << " vs " << c.b;
    }
}

TEST(VersionComparison, OnlyAComparableGreaterVersionIsNewer) {
    EXPECT_TRUE(VersionComparison::isNewer("2.2.1700.400", "2.1.1620.400"));
    EXPECT_FALSE(VersionComparison::isNewer("2.1.1620.400", "2.1.1620.400"));
    EXPECT_FALSE(VersionComparison::isNewer("2.1.1600.400", "2.1.1620.400"));
    // 9.9 would win on its first number, but the x makes the pair unorderable.
    EXPECT_FALSE(VersionComparison::isNewer("9.9.x", "2.1.1620.400"));
    EXPECT_FALSE(VersionComparison::isNewer("3.0", "2.1-custom"));
}

}  // namespace
