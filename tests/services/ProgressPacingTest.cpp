/*
 * Feeds sequences of download reports to a ProgressPacing and checks which ones it lets through to
 * the window. Time is passed in as numbers, so no test sleeps and the gap can be checked to the
 * millisecond. A response goes at once; a block goes when it changes the percentage or the second
 * and 50 ms have passed since the last report sent, or when it brings the percentage to 100. A
 * change that comes too early is held, and heldBack hands out the newest one once the gap is over.
 */
#include "updater/services/download/ProgressPacing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orv {
namespace {

using Report = ProgressPacing::Report;

struct Step {
    Report report;
    int percentage;
    // Kept apart from millis: one case sets the second back from 100 to 90 while millis still
    // moves forward.
    std::int64_t second;
    bool admitted;
    std::int64_t millis = -1;  // -1: 100 ms after the step before
};

struct PacingCase {
    const char* label;
    std::vector<Step> steps;
};

TEST(ProgressPacing, SendsOnlyWhatChangesTheWindow) {
    constexpr auto R = Report::Response;
    constexpr auto B = Report::Block;
    const PacingCase cases[] = {
        {"blocks within one percentage and second",
         {{R, 0, 100, true},
          {B, 0, 100, false},
          {B, 1, 100, true},
          {B, 1, 100, false},
          {B, 2, 100, true}}},
        {"the same percentage in the next second moves the remaining time",
         {{R, 0, 100, true}, {B, 40, 100, true}, {B, 40, 101, true}, {B, 40, 101, false}}},
        {"a second response always goes, even at what is shown",
         {{R, 0, 100, true}, {B, 0, 100, false}, {R, 0, 100, true}, {R, 0, 100, true}}},
        {"a restarted body starts from its own response",
         {{R, 50, 100, true},
          {B, 80, 100, true},
          {R, 0, 100, true},
          {B, 0, 100, false},
          {B, 80, 100, true}}},
        {"the last block goes when it changes the percentage",
         {{R, 0, 100, true}, {B, 99, 100, true}, {B, 100, 100, true}}},
        {"unknown size: only the clock moves the line",
         {{R, -1, 100, true}, {B, -1, 100, false}, {B, -1, 102, true}, {B, -1, 102, false}}},
        {"a clock set back counts as a change",
         {{R, 10, 100, true}, {B, 10, 90, true}, {B, 10, 90, false}}},
        {"a block before any response goes",  // nothing is shown yet
         {{B, 0, 100, true}, {B, 0, 100, false}}},
        {"changes within the shortest gap wait, the first after it goes",
         {{R, 0, 100, true, 1000},
          {B, 1, 100, true, 1060},
          {B, 2, 100, false, 1080},
          {B, 3, 101, false, 1109},
          {B, 4, 101, true, 1110}}},
        {"the block that completes the body goes at once",
         {{R, 0, 100, true, 1000}, {B, 99, 100, true, 1100}, {B, 100, 100, true, 1101}}},
        {"a response goes at once",
         {{R, 0, 100, true, 1000}, {B, 5, 100, true, 1100}, {R, 0, 100, true, 1101}}},
    };
    for (const PacingCase& c : cases) {
        ProgressPacing pacing;
        std::int64_t millis = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // A step without a time comes 100 ms after the one before, twice the 50 ms gap, so in
            // those cases the gap never decides; the first three such steps run at 100, 200 and
            // 300.
            millis = s.millis >= 0 ? s.millis : millis + 100;
            // Refused steps are passed in too and must not restart the gap: after the send at
            // 1060, refusals at 1080 and 1109 still let 1110 through.
            EXPECT_EQ(pacing.admits(s.report, s.percentage, s.second, millis), s.admitted)
                << c.label << ", step " << i;
        }
    }
}

// A change held back by the gap reaches the window once the gap has passed, even when no block
// follows it (a stalled download must not keep showing less than has come).
TEST(ProgressPacing, AChangeHeldBackGoesOnceTheGapHasPassed) {
    ProgressPacing pacing;
    ASSERT_TRUE(pacing.admits(Report::Response, 0, 100, 1000));
    EXPECT_FALSE(pacing.holdsBack());
    EXPECT_FALSE(pacing.admits(Report::Block, 3, 100, 1010));
    EXPECT_FALSE(pacing.admits(Report::Block, 7, 100, 1020));  // replaces the 3
    EXPECT_TRUE(pacing.holdsBack());
    EXPECT_EQ(pacing.heldBack(1049), std::nullopt);
    // Exactly 50 ms after the send at 1000. Handing over the 7 counts as a send, so the next gap
    // runs from 1050 and the 8 at 1080 has to wait.
    EXPECT_EQ(pacing.heldBack(1050), std::optional<int>(7));
    EXPECT_FALSE(pacing.holdsBack());
    EXPECT_EQ(pacing.heldBack(1060), std::nullopt);            // handed over once
    EXPECT_FALSE(pacing.admits(Report::Block, 7, 100, 1060));  // now shown

    // What a report sent meanwhile covers is no longer held.
    EXPECT_FALSE(pacing.admits(Report::Block, 8, 100, 1080));
    EXPECT_TRUE(pacing.admits(Report::Response, 0, 100, 1081));
    EXPECT_FALSE(pacing.holdsBack());
    EXPECT_FALSE(pacing.admits(Report::Block, 9, 100, 1100));
    // This is 59 ms after the response at 1081, so the 10 goes by itself and the held 9 is given
    // up.
    EXPECT_TRUE(pacing.admits(Report::Block, 10, 100, 1140));
    EXPECT_FALSE(pacing.holdsBack());
}

}  // namespace
}  // namespace orv
