#pragma once

#include <string>
#include <string_view>

namespace orv {

// ASCII-only case folding and trimming; bytes 0x80 and above pass unchanged.
class AsciiText {
  public:
    static std::string lower(std::string_view text);
    // `text` without the leading and trailing bytes found in `blanks`.
    static std::string trim(std::string_view text, std::string_view blanks);
};

}  // namespace orv
