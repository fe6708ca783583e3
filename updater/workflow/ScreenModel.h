#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// Whether two string-table ids, either of them possibly none, name the same text.
inline bool sameTextId(const char* a, const char* b) {
    return a == b || (a != nullptr && b != nullptr && std::string_view(a) == b);
}

// A line of the window as string-table ids: the text of `id`; with `suffixId`, then `value`
// (a version, which reads left to right in any language) and the text of `suffixId`.
struct ScreenText {
    const char* id = nullptr;
    std::string value;
    const char* suffixId = nullptr;

    bool operator==(const ScreenText& other) const {
        return sameTextId(id, other.id) && value == other.value &&
               sameTextId(suffixId, other.suffixId);
    }
};

// What the update window shows after a state change: the state view's parts, its two lines, the
// warning look, what is read out, and the two buttons. A part marked Keep, an unset line and an
// unset title or enabled flag stay as the states before left them.
struct ScreenModel {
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
    // The text read out to assistive technology once the screen is shown.
    enum class Announcement : std::uint8_t { None, DownloadingText, StateLine };

    std::array<Visibility, kPartCount> parts{};
    // The highlight starts running along the progress bar; nothing stops it.
    bool startsBarAnimation = false;
    // The warning icon before the state line, and the state line in red right of it.
    bool warning = false;
    std::optional<ScreenText> stateLine;
    std::optional<ScreenText> versionLine;
    Announcement announce = Announcement::None;

    const char* cancelTitleId = nullptr;
    const char* installTitleId = nullptr;
    std::optional<bool> installEnabled;
};

}  // namespace orv
