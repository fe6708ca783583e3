/*
 * Both methods return new strings and ignore the locale, since letters are compared by explicit
 * ASCII range.
 */
#include "updater/text/AsciiText.h"

namespace orv {

std::string AsciiText::lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return out;
}

std::string AsciiText::trim(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    // Text that is empty or all blanks ends here, so a last non-blank exists below.
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

}  // namespace orv
