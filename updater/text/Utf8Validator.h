#pragma once

#include <cstddef>
#include <string_view>

namespace orv {

// Strict UTF-8 check: shortest forms only, no surrogates, nothing above U+10FFFF.
class Utf8Validator {
  public:
    static bool isValid(std::string_view bytes);
    // Length of the valid sequence that starts at `pos` (1 for ASCII), 0 when the bytes there are
    // not one.
    static std::size_t sequenceLength(std::string_view bytes, std::size_t pos);
};

}  // namespace orv
