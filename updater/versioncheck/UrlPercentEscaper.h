#pragma once

#include <string>

namespace orv {

// Percent-escapes the bytes that may not stand in a URL (controls, space, bytes 0x80 and above,
// and " < > \ ^ ` { | }); letters, digits, the URL delimiters, '%' and '#' stay as they are.
class UrlPercentEscaper {
  public:
    static std::string escape(const std::string& url);
};

}  // namespace orv
