#pragma once

#include <string_view>

namespace orv {

// Strict UTF-8 check: shortest forms only, no surrogates, nothing above U+10FFFF.
class Utf8Validator {
  public:
    static bool isValid(std::string_view bytes);
};

}  // namespace orv
