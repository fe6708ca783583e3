#include "updater/workflow/Screen.h"
#include "updater/workflow/UpdateState.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string>

namespace orv {

void PrintTo(const ScreenText& line, std::ostream* os) {
    *os << (line.id ? line.id : "-") << " [" << line.value << "] "
        << (line.suffixId ? line.suffixId : "-");
}

namespace {

using S = ScreenModel;
using A = S::Announcement;

struct Case {
    std::int32_t state;
    bool warning;
    std::optional<ScreenText> stateLine;
    std::optional<ScreenText> versionLine;
    A announce;
    const char* installTitleId;
    std::optional<bool> installEnabled;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << updateStateName(c.state) << " (" << c.state << ")";
}

const ScreenText kLocal{"IDS_APP_LOCAL_VERSION_PREFIX", "1.0.5", "IDS_APP_LOCAL_VERSION_SUFFIX"};
const ScreenText kOffer{"IDS_UPDATE_DESCRIPTION_PREFIX", "2.2.0", "IDS_UPDATE_DESCRIPTION_SUFFIX"};

ScreenText line(const char* id) {
    return ScreenText{id, "", nullptr};
}

class ScreenTest : public ::testing::TestWithParam<Case> {};

// Every state's screen, shown with an offered version 2.2.0 and an installed 1.0.5.
TEST_P(ScreenTest, ShowsTheStatesLinesLookAndButtons) {
    const Case& c = GetParam();
    const S model = screen(c.state, "2.2.0", std::string("1.0.5"));
    EXPECT_EQ(model.warning, c.warning);
    EXPECT_EQ(model.stateLine, c.stateLine);
    EXPECT_EQ(model.versionLine, c.versionLine);
    EXPECT_EQ(model.announce, c.announce);
    EXPECT_TRUE(sameTextId(model.installTitleId, c.installTitleId))
        << (model.installTitleId ? model.installTitleId : "none");
    EXPECT_EQ(model.installEnabled, c.installEnabled);
    EXPECT_TRUE(sameTextId(model.cancelTitleId, "IDS_BUTTON_CANCEL"));
    // The warning look comes with the flag alone: no screen shows the icon by itself, and the
    // state line it marks is shown.
    EXPECT_NE(model.parts[S::WarningIcon], S::Visibility::Show);
    if (c.warning) {
        EXPECT_EQ(model.parts[S::StateLine], S::Visibility::Show);
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, ScreenTest,
    ::testing::Values(
        Case{BeforeCheck, false, std::nullopt, kLocal, A::None, "IDS_BUTTON_UPDATE", std::nullopt},
        Case{StartCheck, false, std::nullopt, std::nullopt, A::None, nullptr, std::nullopt},
        Case{CheckFailed, true, line("IDS_CHECK_UPDATE_FAILED"), std::nullopt, A::StateLine,
             nullptr, false},
        Case{CheckUpdate, false, kOffer, std::nullopt, A::StateLine, "IDS_BUTTON_DOWNLOAD", true},
        Case{CheckNoNeedUpdate, false, line("IDS_CHECK_UPDATE_NO_NEED_UPDATE"), std::nullopt,
             A::StateLine, nullptr, false},
        Case{StartDownload, false, std::nullopt, std::nullopt, A::DownloadingText,
             "IDS_BUTTON_DOWNLOAD", false},
        Case{DownloadFailed, true, line("IDS_DOWNLOAD_FAILED"), std::nullopt, A::StateLine,
             "IDS_BUTTON_RETRY", true},
        // Red and warned in no step: the screen of a verified package is plain at once.
        Case{DownloadSuccessAppRunning, false, line("IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING"),
             std::nullopt, A::StateLine, "IDS_BUTTON_INSTALL", true},
        Case{DownloadSuccessAppNotRunning, false, line("IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING"),
             std::nullopt, A::StateLine, "IDS_BUTTON_INSTALL", true},
        Case{Installing, false, std::nullopt, std::nullopt, A::None, nullptr, std::nullopt},
        // Outside the workflow: only the warning look goes.
        Case{-1, false, std::nullopt, std::nullopt, A::None, nullptr, std::nullopt},
        Case{10, false, std::nullopt, std::nullopt, A::None, nullptr, std::nullopt},
        Case{INT_MIN, false, std::nullopt, std::nullopt, A::None, nullptr, std::nullopt},
        Case{INT_MAX, false, std::nullopt, std::nullopt, A::None, nullptr, std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) {
        const std::int32_t state = info.param.state;
        return state >= BeforeCheck && state <= Installing ? std::string(updateStateName(state))
                                                           : "Outside" + std::to_string(info.index);
    });

// What the caller does not know stays: no installed version leaves the version line as it is, and
// an offer without a version keeps its two texts.
TEST(Screen, MissingVersionsLeaveTheLineOrAnEmptyValue) {
    EXPECT_EQ(screen(BeforeCheck, "2.2.0", std::nullopt).versionLine, std::nullopt);
    EXPECT_EQ(screen(BeforeCheck, "", std::string()).versionLine,
              (ScreenText{"IDS_APP_LOCAL_VERSION_PREFIX", "", "IDS_APP_LOCAL_VERSION_SUFFIX"}));
    EXPECT_EQ(screen(CheckUpdate, "", std::nullopt).stateLine,
              (ScreenText{"IDS_UPDATE_DESCRIPTION_PREFIX", "", "IDS_UPDATE_DESCRIPTION_SUFFIX"}));
    // Only the offer carries the offered version.
    EXPECT_EQ(screen(DownloadFailed, "2.2.0", std::nullopt).stateLine->value, "");
}

// Lines are the same when their texts are, wherever the ids are stored.
TEST(Screen, LinesCompareByTheirTexts) {
    const char copy[] = "IDS_DOWNLOAD_FAILED";
    const ScreenText failed = line("IDS_DOWNLOAD_FAILED");
    EXPECT_EQ(failed, line(copy));
    EXPECT_NE(failed, line("IDS_CHECK_UPDATE_FAILED"));
    EXPECT_NE(failed, line(nullptr));
    EXPECT_NE(line(""), line(nullptr));
    EXPECT_NE(kOffer, (ScreenText{kOffer.id, "2.2.1", kOffer.suffixId}));
    EXPECT_NE(kOffer, (ScreenText{kOffer.id, kOffer.value, nullptr}));
}

// The check starts the bar's highlight; no other screen touches it.
TEST(Screen, OnlyTheCheckStartsTheBar) {
    for (std::int32_t value : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, INT_MIN}) {
        EXPECT_EQ(screen(value, "2.2.0", "1.0").startsBarAnimation, value == StartCheck) << value;
    }
}

// Outside the workflow, the screen leaves every part as it is.
TEST(Screen, OtherValuesKeepEveryPart) {
    for (std::int32_t value : {-1, 10, INT_MIN, INT_MAX}) {
        for (S::Visibility visibility : screen(value, "2.2.0", "1.0").parts) {
            EXPECT_EQ(visibility, S::Visibility::Keep) << value;
        }
    }
}

}  // namespace
}  // namespace orv
