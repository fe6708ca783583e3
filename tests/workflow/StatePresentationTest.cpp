#include "updater/workflow/StatePresentation.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

namespace orv {
namespace {

using P = StatePresentation;
using S = ScreenModel;

constexpr std::int32_t kWorkflowStates[] = {BeforeCheck,
                                            StartCheck,
                                            CheckFailed,
                                            CheckUpdate,
                                            CheckNoNeedUpdate,
                                            StartDownload,
                                            DownloadFailed,
                                            DownloadSuccessAppRunning,
                                            DownloadSuccessAppNotRunning,
                                            Installing};

// Whether an entry leaves the view as it is.
bool changesNoView(const P& p) {
    for (S::Visibility visibility : p.parts) {
        if (visibility != S::Visibility::Keep) {
            return false;
        }
    }
    return !p.startsBarAnimation;
}

// Whether an entry leaves the window and the buttons as they are.
bool changesNothing(const P& p) {
    return changesNoView(p) && !p.warningLook && !p.showsLocalVersion && p.stateTextId == nullptr &&
           p.stateTextSuffixId == nullptr && p.installTitleId == nullptr &&
           !p.installEnabled.has_value() && p.installAction == P::InstallAction::None &&
           p.cancelAction == P::CancelAction::None;
}

std::set<std::int32_t> statesWhere(bool (*holds)(const P&)) {
    std::set<std::int32_t> states;
    for (std::int32_t state : kWorkflowStates) {
        if (holds(P::of(state))) {
            states.insert(state);
        }
    }
    return states;
}

TEST(StatePresentation, EveryStateIsDescribedAndOtherValuesChangeNothing) {
    for (std::int32_t state : kWorkflowStates) {
        EXPECT_FALSE(changesNothing(P::of(state))) << updateStateName(state);
        // Every state leaves the window to the user in one of the two ways.
        EXPECT_NE(P::of(state).cancelAction, P::CancelAction::None) << updateStateName(state);
    }
    // Installing is entered right before the end and is never shown.
    EXPECT_TRUE(changesNoView(P::of(Installing)));
    for (std::int32_t value : {-1, 10, 100, INT_MIN, INT_MAX}) {
        EXPECT_TRUE(changesNothing(P::of(value))) << value;
    }
}

// A user never meets an enabled button that does nothing, nor a title that promises something
// else than the press does.
TEST(StatePresentation, ActionButtonIsEnabledExactlyWhereAPressActs) {
    for (std::int32_t state : kWorkflowStates) {
        const P& p = P::of(state);
        const char* name = updateStateName(state);
        if (p.installAction != P::InstallAction::None) {
            EXPECT_EQ(p.installEnabled, std::optional<bool>(true)) << name;
        } else {
            // Unset only before the first result (disabled by the window resources) and for
            // Installing, which no refresh shows.
            EXPECT_NE(p.installEnabled, std::optional<bool>(true)) << name;
        }
        const std::string title = p.installTitleId != nullptr ? p.installTitleId : "";
        switch (p.installAction) {
            case P::InstallAction::StartDownload:
                EXPECT_TRUE(title == "IDS_BUTTON_DOWNLOAD" || title == "IDS_BUTTON_RETRY") << name;
                break;
            case P::InstallAction::Install:
                EXPECT_EQ(title, "IDS_BUTTON_INSTALL") << name;
                break;
            case P::InstallAction::None:
                EXPECT_NE(title, "IDS_BUTTON_INSTALL") << name;
                EXPECT_NE(title, "IDS_BUTTON_RETRY") << name;
                break;
        }
    }
    EXPECT_EQ(statesWhere([](const P& p) { return p.installEnabled.has_value(); }),
              (std::set<std::int32_t>{CheckFailed, CheckUpdate, CheckNoNeedUpdate, StartDownload,
                                      DownloadFailed, DownloadSuccessAppRunning,
                                      DownloadSuccessAppNotRunning}));
}

TEST(StatePresentation, CancelAsksFirstOnlyWhileAPackageIsComingOrWaiting) {
    EXPECT_EQ(
        statesWhere([](const P& p) { return p.cancelAction == P::CancelAction::ConfirmQuit; }),
        (std::set<std::int32_t>{StartDownload, DownloadSuccessAppRunning,
                                DownloadSuccessAppNotRunning}));
}

TEST(StatePresentation, WarningLookOnlyOnFailuresAndAlwaysWithTheirText) {
    EXPECT_EQ(statesWhere([](const P& p) { return p.warningLook; }),
              (std::set<std::int32_t>{CheckFailed, DownloadFailed}));
    for (std::int32_t state : {CheckFailed, DownloadFailed}) {
        const P& p = P::of(state);
        EXPECT_NE(p.stateTextId, nullptr) << updateStateName(state);
        EXPECT_EQ(p.parts[S::StateLine], S::Visibility::Show) << updateStateName(state);
    }
    // The icon comes with the warning flag alone; no entry shows it by itself.
    EXPECT_EQ(
        statesWhere([](const P& p) { return p.parts[S::WarningIcon] == S::Visibility::Show; }),
        std::set<std::int32_t>{});
}

TEST(StatePresentation, EveryStateLineShownHasTheStatesText) {
    for (std::int32_t state : kWorkflowStates) {
        const P& p = P::of(state);
        // A state line that a state shows has a text of that state.
        if (p.parts[S::StateLine] == S::Visibility::Show) {
            EXPECT_NE(p.stateTextId, nullptr) << updateStateName(state);
        }
    }
}

TEST(StatePresentation, EachStateLineTextBelongsToOneState) {
    std::set<std::string> ids;
    for (std::int32_t state : kWorkflowStates) {
        const P& p = P::of(state);
        if (p.stateTextId != nullptr) {
            EXPECT_TRUE(ids.insert(p.stateTextId).second) << p.stateTextId;
        }
    }
    // Only the offer names a version, between its two texts.
    EXPECT_EQ(statesWhere([](const P& p) { return p.stateTextSuffixId != nullptr; }),
              std::set<std::int32_t>{CheckUpdate});
}

// The state line and the downloading text share one row: the download takes it, and every end of
// a download gives it back. The link to the release notes appears with the offer alone.
TEST(StatePresentation, DownloadTextsAndStateLineTakeTurns) {
    const P& download = P::of(StartDownload);
    EXPECT_EQ(download.parts[S::DownloadingText], S::Visibility::Show);
    EXPECT_EQ(download.parts[S::StateLine], S::Visibility::Hide);
    for (std::int32_t state :
         {DownloadFailed, DownloadSuccessAppRunning, DownloadSuccessAppNotRunning}) {
        const P& p = P::of(state);
        EXPECT_EQ(p.parts[S::StateLine], S::Visibility::Show) << updateStateName(state);
        EXPECT_EQ(p.parts[S::DownloadingText], S::Visibility::Hide) << updateStateName(state);
        EXPECT_EQ(p.parts[S::DownloadProgressText], S::Visibility::Hide) << updateStateName(state);
    }
    EXPECT_EQ(statesWhere([](const P& p) { return p.parts[S::LinkButton] == S::Visibility::Show; }),
              std::set<std::int32_t>{CheckUpdate});
}

}  // namespace
}  // namespace orv
