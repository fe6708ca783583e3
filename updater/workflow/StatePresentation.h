#pragma once

#include "updater/workflow/UpdateState.h"

#include <array>
#include <cstdint>
#include <optional>

namespace orv {

// What the update window shows in one state and what its two buttons do there, written once for
// the controller's refresh, the state view and the tools. Texts are string-table ids. A state
// changes only what its entry names; everything else stays as earlier states left it.
struct StatePresentation {
    // The parts of the state view that states show or hide, in the order they are hidden.
    enum Part : std::uint8_t {
        ProgressBar,
        LatestVersion,
        DownloadingText,
        DownloadProgressText,
        LinkButton,
        StateLine,
        WarningIcon,
        VersionLine,
        kPartCount,
    };
    enum class Visibility : std::uint8_t { Keep, Show, Hide };
    enum class InstallAction : std::uint8_t { None, StartDownload, Install };
    enum class CancelAction : std::uint8_t { None, ExitAtOnce, ConfirmQuit };

    // The state view on its own: what it shows and hides, whether the bar starts moving, its
    // warning flag, and the text it puts into the state line until the refresh gives the real
    // one (in the state-line style, which follows the flag).
    std::array<Visibility, kPartCount> parts{};
    bool startsBarAnimation = false;
    bool warningFlag = false;
    const char* placeholder = nullptr;

    // The controller's refresh: the warning look, the version line, the state line (the text of
    // stateTextId; with a suffix id, the offered version and the suffix's text run on after it),
    // and the action button's title and enabled flag (unset: left as they are). The enabled flag
    // is also filled for CheckFailed, CheckUpdate, CheckNoNeedUpdate and the two download
    // successes, where the workflow's events set it rather than the refresh: those states are
    // entered only through the events that set the same value, so the end result is the same.
    bool warningLook = false;
    bool showsLocalVersion = false;
    const char* stateTextId = nullptr;
    const char* stateTextSuffixId = nullptr;
    const char* installTitleId = nullptr;
    std::optional<bool> installEnabled = std::nullopt;

    // What a press of each button does.
    InstallAction installAction = InstallAction::None;
    CancelAction cancelAction = CancelAction::None;

    static constexpr const char* kCancelTitleId = "IDS_BUTTON_CANCEL";

    // The entry of `state`; for a value outside the workflow, one that changes nothing.
    static const StatePresentation& of(std::int32_t state);
};

}  // namespace orv
