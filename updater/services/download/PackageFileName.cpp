/*
 * Derives a local file name for a package from what a server sends. suggested prefers the header
 * value and falls back to the address; its result is raw text that may still hold separators or
 * control characters. safe reduces such text to one base name, and numbered varies a name that is
 * taken. safe has to run after the percent-decoding, because decoding "a%2Fb.zip" brings a '/'
 * back.
 */
#include "updater/services/download/PackageFileName.h"

#include "updater/text/AsciiText.h"
#include "updater/text/UrlPercentEscaper.h"
#include "updater/text/Utf8Validator.h"

#include <QChar>

#include <vector>

namespace orv {

namespace {

constexpr std::string_view kBlanks = " \t";

// Splits a header value at ';' outside double quotes.
std::vector<std::string> splitParameters(const std::string& value) {
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // An escaped character is copied together with its backslash, so \" does not end the
        // quoted text here; unquote drops the backslash later. The quotes stay in the part too, as
        // unquote looks for them.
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
        // The bound leaves out the closing quote: a backslash directly before it escapes nothing
        // and is kept as a character.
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
    // text[cut] is the first byte to go. While it is a continuation byte, its sequence began
    // earlier and must go whole: with limit 200 and a three-byte character starting at 199, the
    // cut moves back to 199.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

// The code point of the valid UTF-8 sequence of `length` bytes at `text`.
char32_t decode(const char* text, std::size_t length) {
    // Indexed by sequence length; entry 0 only fills the place. E2 82 AC has length 3: 0xE2 & 0x0F
    // gives 2, then six bits from each following byte make 0x20AC.
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = static_cast<unsigned char>(text[0]) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    return code;
}

// Characters that change how the name shows instead of showing themselves: controls (C0, DEL,
// C1), format characters such as the bidi overrides and zero-width joiners, line and paragraph
// separators.
bool isInvisible(char32_t code) {
    switch (QChar::category(code)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string PackageFileName::fromContentDisposition(const std::string& headerValue) {
    std::string plain;
    std::string extended;
    const auto parts = splitParameters(headerValue);
    // Part 0 is the disposition type, such as "attachment", not a parameter.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto equals = parts[i].find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key =
            AsciiText::lower(AsciiText::trim(parts[i].substr(0, equals), kBlanks));
        const std::string value = AsciiText::trim(parts[i].substr(equals + 1), kBlanks);
        if (key == "filename*") {
            // charset'language'percent-encoded-value
            const auto first = value.find('\'');
            const auto second =
                first == std::string::npos ? std::string::npos : value.find('\'', first + 1);
            if (second != std::string::npos) {
                const std::string charset = AsciiText::lower(value.substr(0, first));
                if (charset == "utf-8" || charset == "us-ascii") {
                    extended = UrlPercentEscaper::unescape(value.substr(second + 1));
                }
            }
        } else if (key == "filename") {
            plain = unquote(value);
        }
    }
    // The extended form wins wherever it stands in the header. With another charset, a missing
    // quote mark or an empty value it stays empty, and the plain name counts.
    return extended.empty() ? plain : extended;
}

std::string PackageFileName::fromUrl(const std::string& url) {
    // Query and fragment go first, so that a '/' inside them is not taken for the last one of the
    // path.
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto scheme = path.find("://");
    if (scheme != std::string::npos) {
        const auto pathStart = path.find('/', scheme + 3);
        // An address without a path gives an empty name; otherwise the host would pass for the
        // file name.
        path = pathStart == std::string::npos ? std::string() : path.substr(pathStart);
    }
    const auto slash = path.rfind('/');
    return UrlPercentEscaper::unescape(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string PackageFileName::suggested(const std::string& contentDisposition,
                                       const std::string& url) {
    const std::string fromHeader = fromContentDisposition(contentDisposition);
    return fromHeader.empty() ? fromUrl(url) : fromHeader;
}

std::string PackageFileName::safe(const std::string& name) {
    const auto separator = name.find_last_of("/\\");
    const std::string base = separator == std::string::npos ? name : name.substr(separator + 1);
    std::string cleaned;
    for (std::size_t i = 0; i < base.size();) {
        const std::size_t length = Utf8Validator::sequenceLength(base, i);
        if (length == 0) {
            cleaned += '_';  // not UTF-8: the path must survive the trip through QString
            ++i;
        } else {
            if (!isInvisible(decode(base.data() + i, length))) {
                cleaned.append(base, i, length);
            }
            i += length;
        }
    }
    // Runs after the invisible characters are gone, so a dot that stood behind one is stripped as
    // well. A name of dots and blanks alone, such as "..", ends in the fallback.
    const auto first = cleaned.find_first_not_of(". \t");
    if (first == std::string::npos) {
        return kFallback;
    }
    cleaned = cleaned.substr(first);
    if (cleaned.size() > kMaxLength) {
        // Cut the stem, keep the extension: the file manager knows the package by it.
        const auto dot = cleaned.rfind('.');
        // A 210-byte name ending in ".tar.gz" keeps ".gz": the stem of 207 bytes is cut to 197,
        // and 197 + 3 makes 200. A longer ending than kMaxExtensionLength counts as part of the
        // stem.
        const std::size_t extension =
            dot != std::string::npos && cleaned.size() - dot <= kMaxExtensionLength
                ? cleaned.size() - dot
                : 0;
        std::string stem = cleaned.substr(0, cleaned.size() - extension);
        stem.resize(utf8Cut(stem, kMaxLength - extension));
        cleaned = stem + cleaned.substr(cleaned.size() - extension);
    }
    // Trimmed after the cut, which can leave a blank at the end. The first character is no blank
    // and survives the cut, so a position is found.
    const auto last = cleaned.find_last_not_of(" \t");
    cleaned.resize(last + 1);
    return cleaned.empty() ? kFallback : cleaned;
}

std::string PackageFileName::numbered(const std::string& name, int number) {
    if (number <= 1) {
        return name;
    }
    const auto dot = name.rfind('.');
    // Only the last dot counts: "app.tar.gz" with 2 becomes "app.tar (2).gz", and a name without a
    // dot gets the number at its end.
    const std::size_t stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, stem) + " (" + std::to_string(number) + ")" + name.substr(stem);
}

}  // namespace orv
