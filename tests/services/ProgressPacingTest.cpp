#include "updater/services/ProgressPacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

using Report = ProgressPacing::Report;

struct Step {
    Report report;
    int percentage;
    std::int64_t second;
    bool admitted;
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
    };
    for (const PacingCase& c : cases) {
        ProgressPacing pacing;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(pacing.admits(s.report, s.percentage, s.second), s.admitted)
                << c.label << ", step " << i;
        }
    }
}

}  // namespace
}  // namespace orv
