/*
 * Builds the ScreenModel of a state from its StatePresentation entry, adding the version numbers
 * the constant table cannot hold.
 */
#include "updater/workflow/Screen.h"

#include "updater/workflow/StatePresentation.h"

namespace orv {

ScreenModel screen(std::int32_t state, const std::string& offeredVersion,
                   const std::optional<std::string>& localVersion) {
    const StatePresentation& presentation = StatePresentation::of(state);
    ScreenModel model;
    model.parts = presentation.parts;
    model.startsBarAnimation = presentation.startsBarAnimation;
    // A plain bool has no Keep value, so a state without the warning look clears that of an
    // earlier one.
    model.warning = presentation.warningLook;
    if (presentation.stateTextId != nullptr) {
        model.stateLine =
            ScreenText{.id = presentation.stateTextId, .value = {}, .suffixId = nullptr};
        // CheckUpdate has a suffix and gets prefix, version and suffix; CheckFailed has none, so
        // its value stays empty.
        if (presentation.stateTextSuffixId != nullptr) {
            model.stateLine->value = offeredVersion;
            model.stateLine->suffixId = presentation.stateTextSuffixId;
        }
        // A state text takes precedence; StartDownload has none and shows DownloadingText, so that
        // is read out instead.
        model.announce = ScreenModel::Announcement::StateLine;
    } else if (presentation.parts[ScreenModel::DownloadingText] == ScreenModel::Visibility::Show) {
        model.announce = ScreenModel::Announcement::DownloadingText;
    }
    // Without a local version the line stays unset and keeps its text.
    if (presentation.showsLocalVersion && localVersion) {
        model.versionLine = ScreenText{.id = "IDS_APP_LOCAL_VERSION_PREFIX",
                                       .value = *localVersion,
                                       .suffixId = "IDS_APP_LOCAL_VERSION_SUFFIX"};
    }
    model.cancelTitleId = StatePresentation::kCancelTitleId;
    model.installTitleId = presentation.installTitleId;
    model.installEnabled = presentation.installEnabled;
    return model;
}

}  // namespace orv
