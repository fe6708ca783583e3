#pragma once

#include "updater/workflow/ScreenModel.h"
#include "updater/workflow/UpdateState.h"

#include <array>
#include <cstdint>
#include <optional>

namespace orv {

// What the update window shows in one state and what its two buttons do there, written once for
// the screens (screen()) and the controller's button actions. Texts are string-table ids. A state
// changes only what its entry names; everything else stays as earlier states left it.
struct StatePresentation {
    enum class InstallAction : std::uint8_t { None, StartDownload, Install };
    enum class CancelAction : std::uint8_t { None, ExitAtOnce, ConfirmQuit };

    // The parts of the state view the state shows and hides.
    std::array<ScreenModel::Visibility, ScreenModel::kPartCount> parts{};
    bool startsBarAnimation = false;

    // The warning look, the version line, the state line (the text of stateTextId; with a suffix
    // id, the offered version and the suffix's text run on after it), and the action button's
    // title and enabled flag (unset: left as they are).
    bool warningLook = false;
    bool showsLocalVersion = false;
    const char* stateTextId = nullptr;
    const char* stateTextSuffixId = nullptr;
    const char* installTitleId = nullptr;
    // Unset only before the first result, where the window resources leave the button
    // disabled, and for Installing, which is never shown.
    std::optional<bool> installEnabled = std::nullopt;

    // What a press of each button does.
    InstallAction installAction = InstallAction::None;
    CancelAction cancelAction = CancelAction::None;

    static constexpr const char* kCancelTitleId = "IDS_BUTTON_CANCEL";

    // The entry of `state`; for a value outside the workflow, one that changes nothing.
    static const StatePresentation& of(std::int32_t state);
};

}  // namespace orv
