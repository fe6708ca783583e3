/*
 * Holds the constant table of what each workflow state shows and what its buttons do, and finds
 * the entry for a state number. change() turns two lists of parts into an entry's visibilities,
 * and downloadSuccess() builds the entries of two states that share all but the text. Entries
 * describe changes, not whole screens, so the result depends on the states before: StartDownload
 * shows the progress bar, and DownloadFailed, which does not name it, leaves it as it was.
 */
#include "updater/workflow/StatePresentation.h"

#include <initializer_list>

namespace orv {

namespace {

using P = StatePresentation;
using S = ScreenModel;
using Parts = std::array<S::Visibility, S::kPartCount>;

constexpr Parts change(std::initializer_list<S::Part> hidden,
                       std::initializer_list<S::Part> shown) {
    // Keep is the enumerator with value 0, so value-initialising marks each part Keep until a list
    // names it.
    Parts parts{};
    for (S::Part part : hidden) {
        parts[part] = S::Visibility::Hide;
    }
    // Applied second, so a part named in both lists would end up shown.
    for (S::Part part : shown) {
        parts[part] = S::Visibility::Show;
    }
    return parts;
}

// The two ends of a verified download differ in their text alone.
constexpr StatePresentation downloadSuccess(const char* stateTextId) {
    // The progress bar and the link are not named and stay as they were.
    return {.parts = change({S::DownloadingText, S::DownloadProgressText}, {S::StateLine}),
            .stateTextId = stateTextId,
            .installTitleId = "IDS_BUTTON_INSTALL",
            .installEnabled = true,
            .installAction = P::InstallAction::Install,
            .cancelAction = P::CancelAction::ConfirmQuit};
}

// Indexed by UpdateState.
constexpr StatePresentation kStates[] = {
    {// BeforeCheck
     .parts = change({S::ProgressBar, S::LatestVersion, S::DownloadingText, S::DownloadProgressText,
                      S::LinkButton, S::StateLine, S::WarningIcon},
                     {S::VersionLine}),
     .showsLocalVersion = true,
     .installTitleId = "IDS_BUTTON_UPDATE",
     .cancelAction = P::CancelAction::ExitAtOnce},
    {// StartCheck
     .startsBarAnimation = true,
     .cancelAction = P::CancelAction::ExitAtOnce},
    {// CheckFailed
     .parts = change({S::ProgressBar}, {S::StateLine}),
     .warningLook = true,
     .stateTextId = "IDS_CHECK_UPDATE_FAILED",
     .installEnabled = false,
     .cancelAction = P::CancelAction::ExitAtOnce},
    {// CheckUpdate
     .parts = change({S::ProgressBar}, {S::LatestVersion, S::StateLine, S::LinkButton}),
     .stateTextId = "IDS_UPDATE_DESCRIPTION_PREFIX",
     .stateTextSuffixId = "IDS_UPDATE_DESCRIPTION_SUFFIX",
     .installTitleId = "IDS_BUTTON_DOWNLOAD",
     .installEnabled = true,
     .installAction = P::InstallAction::StartDownload,
     .cancelAction = P::CancelAction::ExitAtOnce},
    {// CheckNoNeedUpdate
     .parts = change({}, {S::StateLine}),
     .stateTextId = "IDS_CHECK_UPDATE_NO_NEED_UPDATE",
     .installEnabled = false,
     .cancelAction = P::CancelAction::ExitAtOnce},
    {// StartDownload
     .parts = change({S::StateLine}, {S::ProgressBar, S::DownloadingText, S::DownloadProgressText}),
     .installTitleId = "IDS_BUTTON_DOWNLOAD",
     .installEnabled = false,
     .cancelAction = P::CancelAction::ConfirmQuit},
    {// DownloadFailed
     .parts = change({S::LinkButton, S::DownloadingText, S::DownloadProgressText}, {S::StateLine}),
     .warningLook = true,
     .stateTextId = "IDS_DOWNLOAD_FAILED",
     .installTitleId = "IDS_BUTTON_RETRY",
     .installEnabled = true,
     .installAction = P::InstallAction::StartDownload,
     .cancelAction = P::CancelAction::ExitAtOnce},
    downloadSuccess("IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING"),
    downloadSuccess("IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING"),
    {// Installing: entered right before the end; nothing is shown for it.
     .cancelAction = P::CancelAction::ExitAtOnce},
};

// Ten entries require Installing to be 9. Only the count is checked, so a new state's entry must
// also be put at the position of its enumerator.
static_assert(sizeof(kStates) / sizeof(kStates[0]) == Installing + 1);

// All defaults: parts Keep, ids null, no button actions.
constexpr StatePresentation kOutside{};

}  // namespace

// The range is checked before indexing, so a value past Installing, such as 10, yields kOutside.
// Both results are static, so the reference stays valid.
const StatePresentation& StatePresentation::of(std::int32_t state) {
    return state >= BeforeCheck && state <= Installing ? kStates[state] : kOutside;
}

}  // namespace orv
