#pragma once

#include <string>

namespace orv {

// Percent coding of URL bytes.
class UrlPercentEscaper {
  public:
    // Percent-escapes the bytes that may not stand in a URL (controls, space, bytes 0x80 and
    // above, and " < > \ ^ ` { | }); letters, digits, the URL delimiters, '%' and '#' stay as
    // they are.
    static std::string escape(const std::string& url);
    // Decodes %XX escapes; a malformed escape stays as it is.
    static std::string unescape(const std::string& text);
};

}  // namespace orv
