#include "updater/shell/DownloadProgressText.h"
#include "updater/shell/LaunchArgument.h"
#include "updater/shell/WindowLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

TEST(LaunchArgument, AcceptsExactlyOneArgumentWithAFullStop) {
    struct Case {
        std::vector<const char*> argv;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{"OrvUpdater"}, std::nullopt},     {{"OrvUpdater", "4"}, std::nullopt},
        {{"OrvUpdater", ""}, std::nullopt}, {{"OrvUpdater", "4.0", "x"}, std::nullopt},
        {{"OrvUpdater", "4.0"}, "4.0"},     {{"OrvUpdater", "4.1.2.1000"}, "4.1.2.1000"},
        {{"OrvUpdater", "."}, "."},         {{"OrvUpdater", " 2.1 beta "}, " 2.1 beta "},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = c.argv;
        argv.push_back(nullptr);
        EXPECT_EQ(LaunchArgument::acceptedVersion(static_cast<int>(c.argv.size()), argv.data()),
                  c.expected)
            << (c.argv.size() > 1 ? c.argv[1] : "(none)");
    }
}

TEST(DownloadProgressText, SpeedInWholeUnits) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0B"},       {1023, "1023B"}, {1024, "1KB"},   {1048575, "1023KB"}, {1048576, "1M"},
        {2621440, "2M"}, {5000000, "4M"}, {1049600, "1M"}, {1025 * 1024, "1M"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(DownloadProgressText::speedDesc(value), text) << value;
    }
}

TEST(DownloadProgressText, LineFromPercentSizeAndTime) {
    struct Case {
        std::int32_t percent;
        std::uint64_t size;
        std::int32_t start, now;
        std::int32_t bar;
        std::string line;
    };
    const std::vector<Case> cases = {
        // Quarter of 10 MiB after 10 s.
        {25, 10485760, 1000, 1010, 25,
         "left 30 s\xEF\xBC\x8D"
         "2 / 10MB(256KB/s)"},
        // The first report carries 0: the bar shows 1, no time has passed.
        {0, 10485760, 1000, 1000, 1,
         "left 0 s\xEF\xBC\x8D"
         "1 / 10MB(102KB/s)"},
        // The remaining time is capped at ten minutes; done rounds up to 1 MB.
        {1, 52428800, 1000, 1100, 1,
         "left 600 s\xEF\xBC\x8D"
         "1 / 50MB(5KB/s)"},
        // A package below 1 MiB shows a total of 0.
        {50, 1000, 1000, 1001, 50,
         "left 1 s\xEF\xBC\x8D"
         "1 / 0MB(500B/s)"},
        // Out-of-range reports and a clock that went back stay meaningful.
        {-7, 10485760, 1000, 1000, 1,
         "left 0 s\xEF\xBC\x8D"
         "1 / 10MB(102KB/s)"},
        {250, 10485760, 1000, 1010, 100,
         "left 0 s\xEF\xBC\x8D"
         "10 / 10MB(1M/s)"},
        {50, 10485760, 1000, 900, 50,
         "left 0 s\xEF\xBC\x8D"
         "5 / 10MB(5M/s)"},
    };
    for (const Case& c : cases) {
        const auto line =
            DownloadProgressText::progressLine(c.percent, c.size, c.start, c.now, "left", "s", "s");
        EXPECT_EQ(line.percent, c.bar) << c.percent;
        EXPECT_EQ(line.text, c.line) << c.percent;
    }
}

// After a resume only this transfer's share counts for the speed and the time left; the done
// megabytes and the bar still show the whole.
TEST(DownloadProgressText, ResumedDownloadCountsOnlyThisTransfer) {
    struct Case {
        std::int32_t kept, percent, now;
        std::string line;
    };
    const Case cases[] = {
        // A quarter of 10 MiB in 10 s after half was kept: 256 KiB/s, 10 s for the last quarter.
        {50, 75, 1010,
         "left 10 s\xEF\xBC\x8D"
         "7 / 10MB(256KB/s)"},
        // Nothing came yet: no speed, and the longest time once some has passed.
        {50, 50, 1000,
         "left 0 s\xEF\xBC\x8D"
         "5 / 10MB(0B/s)"},
        {50, 50, 1010,
         "left 600 s\xEF\xBC\x8D"
         "5 / 10MB(0B/s)"},
        // Kept percentages outside 0..100 count as the nearest; none kept is a fresh download.
        {-3, 25, 1010,
         "left 30 s\xEF\xBC\x8D"
         "2 / 10MB(256KB/s)"},
        {120, 100, 1010,
         "left 0 s\xEF\xBC\x8D"
         "10 / 10MB(0B/s)"},
    };
    for (const Case& c : cases) {
        const auto line = DownloadProgressText::progressLine(c.percent, 10485760, 1000, c.now,
                                                             "left", "s", "s", c.kept);
        EXPECT_EQ(line.percent, c.percent) << c.kept << " " << c.percent;
        EXPECT_EQ(line.text, c.line) << c.kept << " " << c.percent;
    }
}

// Sizes are 64-bit end to end: a package of 2 GiB or more shows its real totals and speed, up to
// the largest size an offer can give.
TEST(DownloadProgressText, SizesBeyond32BitsShowWhole) {
    struct Case {
        std::int32_t percent;
        std::uint64_t size;
        std::int32_t start, now;
        std::string line;
    };
    const std::vector<Case> cases = {
        // Half of 3 GiB after 10 s.
        {50, 3ull << 30, 1000, 1010,
         "left 10 s\xEF\xBC\x8D"
         "1536 / 3072MB(153M/s)"},
        // 4 GiB + 1 byte, all of it in one second.
        {100, (4ull << 30) + 1, 1000, 1001,
         "left 0 s\xEF\xBC\x8D"
         "4096 / 4096MB(4096M/s)"},
        // 2^63 - 1 bytes: every figure exact, none wrapped.
        {100, 9223372036854775807ull, 0, 1,
         "left 0 s\xEF\xBC\x8D"
         "8796093022207 / 8796093022207MB(8796093022207M/s)"},
        {1, 9223372036854775807ull, 0, 1,
         "left 99 s\xEF\xBC\x8D"
         "87960930222 / 8796093022207MB(87960930222M/s)"},
    };
    for (const Case& c : cases) {
        const auto line =
            DownloadProgressText::progressLine(c.percent, c.size, c.start, c.now, "left", "s", "s");
        EXPECT_EQ(line.text, c.line) << c.size;
    }
    EXPECT_EQ(DownloadProgressText::speedDesc(5ull << 40), "5242880M");
}

TEST(WindowLayout, PlacesWindowCentredWithAQuarterOfTheFreeHeightAbove) {
    const auto origin = WindowLayout::windowOrigin(1440, 900, 470, 330);
    EXPECT_FLOAT_EQ(origin.x, 485.0f);
    EXPECT_FLOAT_EQ(origin.y, 427.5f);
    const auto none = WindowLayout::windowOrigin(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(none.x, 0.0f);
    EXPECT_FLOAT_EQ(none.y, 0.0f);
}

TEST(WindowLayout, FrameTopLeftLeavesAQuarterOfTheFreeHeightAboveTheFrame) {
    struct Case {
        float screenWidth, screenHeight, frameWidth, frameHeight;
        float x, y;
    };
    const Case cases[] = {
        {1440, 900, 470, 330, 485, 142.5f},
        {1280, 1024, 472, 317, 404, 176.75f},  // a 470 x 292 window in a 1/20/1/5 frame
        {0, 0, 0, 0, 0, 0},
        {400, 300, 470, 330, -35, -7.5f},  // larger than the screen
    };
    for (const Case& c : cases) {
        const auto topLeft =
            WindowLayout::frameTopLeft(c.screenWidth, c.screenHeight, c.frameWidth, c.frameHeight);
        EXPECT_FLOAT_EQ(topLeft.x, c.x) << c.screenWidth << "x" << c.screenHeight;
        EXPECT_FLOAT_EQ(topLeft.y, c.y) << c.screenWidth << "x" << c.screenHeight;
    }
}

TEST(WindowLayout, ButtonsKeepTheirMarginsAndMinimumWidth) {
    const auto frames = WindowLayout::buttonFrames(470, 50, 80);
    EXPECT_EQ(frames.installX, 386);
    EXPECT_EQ(frames.installWidth, 64);
    EXPECT_EQ(frames.cancelX, 296);
    EXPECT_EQ(frames.cancelWidth, 80);
    const auto wide = WindowLayout::buttonFrames(470, 120, 90);
    EXPECT_EQ(wide.installX, 330);
    EXPECT_EQ(wide.cancelX, 230);
}

// Mirrored, the install button keeps a left margin of 20 and Cancel stands 10 to its right.
TEST(WindowLayout, MirroredFramesSwapSides) {
    const auto frames = WindowLayout::mirrored(WindowLayout::buttonFrames(470, 50, 80), 470);
    EXPECT_EQ(frames.installX, 20);
    EXPECT_EQ(frames.installWidth, 64);
    EXPECT_EQ(frames.cancelX, 94);
    EXPECT_EQ(frames.cancelWidth, 80);
    const auto wide = WindowLayout::mirrored(WindowLayout::buttonFrames(470, 120, 90), 470);
    EXPECT_EQ(wide.installX, 20);
    EXPECT_EQ(wide.cancelX, 150);
}

}  // namespace
}  // namespace orv
