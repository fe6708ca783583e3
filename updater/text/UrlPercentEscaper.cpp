/*
 * Two byte-wise passes turn URL text into percent-escaped form and back, sharing the hex digit
 * rules. They are not exact inverses: escape() leaves '%' alone, so text that is already escaped
 * is not escaped twice, yet unescape() decodes that escape too. "%41" thus passes escape()
 * unchanged and comes back as "A".
 */
#include "updater/text/UrlPercentEscaper.h"

#include <cstring>

namespace orv {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string UrlPercentEscaper::escape(const std::string& url) {
    std::string escaped;
    escaped.reserve(url.size());
    for (const char c : url) {
        // The unsigned value keeps bytes from 0x80 up out of negative numbers, for the range tests
        // and as a digit index: 0xC3 gives digits 12 and 3, so "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool unsafe =
            byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr;
        if (unsafe) {
            escaped += '%';
            escaped += kHexDigits[byte >> 4];
            escaped += kHexDigits[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string UrlPercentEscaper::unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so "%4" at the end is copied literally.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace orv
