/*
 * Works out the name under which a download is stored. suggested() prefers the name in the
 * Content-Disposition value and falls back to the last path segment of the address. safe() then
 * makes it a single path component in valid UTF-8, without ASCII control characters and limited in
 * length. Both sources may be percent-decoded, which can bring out new slashes or control bytes,
 * so safe() has to come last.
 */
#include "updater/services/PackageFileName.h"

#include <cctype>
#include <vector>

namespace orv {

namespace {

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

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string lower(std::string text) {
    for (char& c : text) {
        // Without the cast, bytes above 0x7F could reach tolower as negative values, which is
        // undefined.
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Splits a header value at ';' outside double quotes.
std::vector<std::string> splitParameters(const std::string& value) {
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // The escaped character is copied with its backslash: in "a\";b" the inner quote does not
        // end the quoting, the ';' does not split, and unquote() can still resolve the escape.
        if (quoted && c == '\\' && i + 1 < value.size()) {
            current += c;
            current += value[++i];
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
        }
        if (c == ';' && !quoted) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

std::string unquote(const std::string& value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return value;
    }
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // The bound leaves a backslash directly before the closing quote as an ordinary character.
        if (value[i] == '\\' && i + 2 < value.size()) {
            ++i;
        }
        out += value[i];
    }
    return out;
}

// Length of the UTF-8 prefix of `text` that fits in `limit` bytes without cutting a sequence.
std::size_t utf8Cut(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    std::size_t cut = limit;
    // text[cut] is the first byte left out; a continuation byte there means the cut would split a
    // character. For "aé", three bytes, and a limit of 2, the cut moves back to 1.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

// Length of the valid UTF-8 sequence at `pos`, 0 when the bytes there are not one.
std::size_t utf8SequenceLength(const std::string& text, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(pos);
    std::size_t length = 0;
    // Range of the second byte. It is narrower after E0 and F0 to exclude overlong forms, after ED
    // to exclude surrogates, and after F4 to stay within U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off at the end is never read past the string.
    if (pos + length > text.size() || at(pos + 1) < low || at(pos + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((at(pos + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

// Decodes once, so "%2541" becomes "%41" and not "A". A '%' without two hex digits after it, as in
// "100%" or "%zz", stays as it is.
std::string PackageFileName::percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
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

std::string PackageFileName::fromContentDisposition(const std::string& headerValue) {
    std::string plain;
    std::string extended;
    const auto parts = splitParameters(headerValue);
    // Part 0 is the disposition type, such as "attachment".
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto equals = parts[i].find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = lower(trim(parts[i].substr(0, equals)));
        const std::string value = trim(parts[i].substr(equals + 1));
        if (key == "filename*") {
            // charset'language'percent-encoded-value
            const auto first = value.find('\'');
            const auto second =
                first == std::string::npos ? std::string::npos : value.find('\'', first + 1);
            if (second != std::string::npos) {
                const std::string charset = lower(value.substr(0, first));
                // Text in these two charsets is UTF-8 as it stands: "UTF-8''na%C3%AFve.deb" gives
                // "naïve.deb". For another charset the plain "filename" is used.
                if (charset == "utf-8" || charset == "us-ascii") {
                    extended = percentDecode(value.substr(second + 1));
                }
            }
        } else if (key == "filename") {
            plain = unquote(value);
        }
    }
    // The extended form wins whichever of the two comes first in the header.
    return extended.empty() ? plain : extended;
}

std::string PackageFileName::fromUrl(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto scheme = path.find("://");
    if (scheme != std::string::npos) {
        const auto pathStart = path.find('/', scheme + 3);
        path = pathStart == std::string::npos ? std::string() : path.substr(pathStart);
    }
    const auto slash = path.rfind('/');
    return percentDecode(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string PackageFileName::suggested(const std::string& contentDisposition,
                                       const std::string& url) {
    const std::string fromHeader = fromContentDisposition(contentDisposition);
    return fromHeader.empty() ? fromUrl(url) : fromHeader;
}

std::string PackageFileName::safe(const std::string& name) {
    // Cuts at both kinds of slash, so "../a\b.deb" leaves "b.deb".
    const auto separator = name.find_last_of("/\\");
    const std::string base = separator == std::string::npos ? name : name.substr(separator + 1);
    std::string cleaned;
    for (std::size_t i = 0; i < base.size();) {
        const auto byte = static_cast<unsigned char>(base[i]);
        const std::size_t length = utf8SequenceLength(base, i);
        if (length == 0) {
            cleaned += '_';  // not UTF-8: the path must survive the trip through QString
            ++i;
        } else {
            // ASCII control characters are dropped rather than replaced.
            if (byte >= 0x20 && byte != 0x7F) {
                cleaned.append(base, i, length);
            }
            i += length;
        }
    }
    // Dropping leading dots keeps the result from being a hidden file or "..", which leaves
    // nothing and so becomes kFallback.
    const auto first = cleaned.find_first_not_of(". \t");
    if (first == std::string::npos) {
        return kFallback;
    }
    cleaned = cleaned.substr(first);
    if (cleaned.size() > kMaxLength) {
        // Cut the stem, keep the extension: the file manager knows the package by it.
        const auto dot = cleaned.rfind('.');
        // An ending longer than kMaxExtensionLength, dot included, counts as part of the stem and
        // may be cut.
        const std::size_t extension =
            dot != std::string::npos && cleaned.size() - dot <= kMaxExtensionLength
                ? cleaned.size() - dot
                : 0;
        std::string stem = cleaned.substr(0, cleaned.size() - extension);
        stem.resize(utf8Cut(stem, kMaxLength - extension));
        cleaned = stem + cleaned.substr(cleaned.size() - extension);
    }
    // The cut can leave blanks at the end. The first character is not a blank, so a last one is
    // found.
    const auto last = cleaned.find_last_not_of(" \t");
    cleaned.resize(last + 1);
    return cleaned.empty() ? kFallback : cleaned;
}

}  // namespace orv
