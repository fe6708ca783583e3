#include "updater/workflow/StatePresentation.h"

#include <initializer_list>

namespace orv {

namespace {

using P = StatePresentation;
using Parts = std::array<P::Visibility, P::kPartCount>;

constexpr Parts change(std::initializer_list<P::Part> hidden,
                       std::initializer_list<P::Part> shown) {
    Parts parts{};
    for (P::Part part : hidden) {
        parts[part] = P::Visibility::Hide;
    }
    for (P::Part part : shown) {
        parts[part] = P::Visibility::Show;
    }
    return parts;
}

// The two ends of a verified download differ in their text and, for the view alone, in the
// warning flag: the refresh shows neither with a warning.
constexpr StatePresentation downloadSuccess(bool warningFlag, const char* stateTextId) {
    return {.parts = change({P::DownloadingText, P::DownloadProgressText}, {P::StateLine}),
            .warningFlag = warningFlag,
            .placeholder = "download success",
            .stateTextId = stateTextId,
            .installTitleId = "IDS_BUTTON_INSTALL",
            .installEnabled = true,
            .installAction = P::InstallAction::Install,
            .cancelAction = P::CancelAction::ConfirmQuit};
}

// Indexed by UpdateState.
constexpr StatePresentation kStates[] = {
    {// BeforeCheck
     .parts = change({P::ProgressBar, P::LatestVersion, P::DownloadingText, P::DownloadProgressText,
                      P::LinkButton, P::StateLine, P::WarningIcon},
                     {P::VersionLine}),
     .showsLocalVersion = true,
     .installTitleId = "IDS_BUTTON_UPDATE",
     .cancelAction = P::CancelAction::ExitAtOnce},
    {// StartCheck
     .startsBarAnimation = true,
     .cancelAction = P::CancelAction::ExitAtOnce},
    {// CheckFailed
     .parts = change({P::ProgressBar}, {P::StateLine}),
     .warningFlag = true,
     .placeholder = "check error",
     .warningLook = true,
     .stateTextId = "IDS_CHECK_UPDATE_FAILED",
     .installEnabled = false,
     .cancelAction = P::CancelAction::ExitAtOnce},
    {// CheckUpdate
     .parts = change({P::ProgressBar}, {P::LatestVersion, P::StateLine, P::LinkButton}),
     .stateTextId = "IDS_UPDATE_DESCRIPTION_PREFIX",
     .stateTextSuffixId = "IDS_UPDATE_DESCRIPTION_SUFFIX",
     .installTitleId = "IDS_BUTTON_DOWNLOAD",
     .installEnabled = true,
     .installAction = P::InstallAction::StartDownload,
     .cancelAction = P::CancelAction::ExitAtOnce},
    {// CheckNoNeedUpdate
     .parts = change({}, {P::StateLine}),
     .stateTextId = "IDS_CHECK_UPDATE_NO_NEED_UPDATE",
     .installEnabled = false,
     .cancelAction = P::CancelAction::ExitAtOnce},
    {// StartDownload
     .parts = change({P::StateLine}, {P::ProgressBar, P::DownloadingText, P::DownloadProgressText}),
     .installTitleId = "IDS_BUTTON_DOWNLOAD",
     .installEnabled = false,
     .cancelAction = P::CancelAction::ConfirmQuit},
    {// DownloadFailed
     .parts = change({P::LinkButton, P::DownloadingText, P::DownloadProgressText}, {P::StateLine}),
     .warningFlag = true,
     .placeholder = "download error",
     .warningLook = true,
     .stateTextId = "IDS_DOWNLOAD_FAILED",
     .installTitleId = "IDS_BUTTON_RETRY",
     .installEnabled = true,
     .installAction = P::InstallAction::StartDownload,
     .cancelAction = P::CancelAction::ExitAtOnce},
    downloadSuccess(true, "IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING"),
    downloadSuccess(false, "IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING"),
    {// Installing: entered right before the end; nothing is shown for it.
     .cancelAction = P::CancelAction::ExitAtOnce},
};

static_assert(sizeof(kStates) / sizeof(kStates[0]) == Installing + 1);

constexpr StatePresentation kOutside{};

}  // namespace

const StatePresentation& StatePresentation::of(std::int32_t state) {
    return state >= BeforeCheck && state <= Installing ? kStates[state] : kOutside;
}

}  // namespace orv
