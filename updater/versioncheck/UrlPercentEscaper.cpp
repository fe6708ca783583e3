/*
 * Copies the URL byte by byte and writes each unsafe byte as '%' and two upper-case hex digits.
 */
#include "updater/versioncheck/UrlPercentEscaper.h"

#include <cstring>

namespace orv {

std::string UrlPercentEscaper::escape(const std::string& url) {
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(url.size());
    for (const char c : url) {
        // Where char is signed, a byte such as 0xC3 would be negative and index outside hex;
        // unsigned it gives "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool unsafe =
            byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr;
        if (unsafe) {
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace orv
