/*
 * Cuts a page address into scheme, host and port, refuses any piece that is not well formed, and
 * joins the rest into one comparable text. originOf works from left to right: "://", the end of
 * the authority, the last "@", then the host and port, each checked before it is used. Bracketed
 * hosts pass through ipv6Literal and canonicalIpv6, so that different spellings of one address
 * give equal text. isHostOf relies on that lower-case form and therefore expects an origin that
 * originOf returned.
 */
#include "plugin/OriginParser.h"

#include <arpa/inet.h>

#include <cstdint>

namespace orv {

namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Changes ASCII letters only, whatever the locale; other bytes pass through unchanged.
char toLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = toLower(c);
    }
    return out;
}

bool isSchemeValid(std::string_view scheme) {
    // The first character must be a letter, so "1http" is refused although digits are allowed
    // later on.
    if (scheme.empty() || !isAlpha(scheme.front())) {
        return false;
    }
    for (char c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// Unreserved characters, percent-encoded octets, sub-delimiters and ":".
bool isUserInfoValid(std::string_view info) {
    for (size_t i = 0; i < info.size(); ++i) {
        const char c = info[i];
        if (c == '%') {
            // Both hex digits must lie inside the text: "%41" passes, while "%4" ends too early
            // and is refused before the reads below.
            if (i + 2 >= info.size()) {
                return false;
            }
            if (!isHexDigit(info[i + 1]) || !isHexDigit(info[i + 2])) {
                return false;
            }
            i += 2;
            continue;
        }
        if (isAlpha(c) || isDigit(c)) {
            continue;
        }
        switch (c) {
            case '-':
            case '.':
            case '_':
            case '~':
            case '!':
            case '$':
            case '&':
            case '\'':
            case '(':
            case ')':
            case '*':
            case '+':
            case ',':
            case ';':
            case '=':
            case ':':
                continue;
            default:
                return false;
        }
    }
    return true;
}

// A registered name: letters, digits, "-", ".", "_" and "~", not empty.
bool isRegNameValid(std::string_view host) {
    if (host.empty()) {
        return false;
    }
    for (char c : host) {
        if (!isAlpha(c) && !isDigit(c) && c != '-' && c != '.' && c != '_' && c != '~') {
            return false;
        }
    }
    return true;
}

// The address in the form browsers write it: lower-case hex groups without leading zeros, the
// longest run of two or more zero groups (the first of equal runs) as "::", no dotted part.
std::string canonicalIpv6(const in6_addr& address) {
    uint16_t groups[8];
    for (int i = 0; i < 8; ++i) {
        groups[i] = static_cast<uint16_t>(address.s6_addr[2 * i] << 8 | address.s6_addr[2 * i + 1]);
    }
    int runStart = -1;
    int runLength = 1;  // a single zero group is written out
    // Each pass jumps over a whole zero run, or over one non-zero group. Only a strictly longer
    // run replaces the stored one, which keeps the first of equal runs.
    for (int i = 0; i < 8;) {
        int end = i;
        while (end < 8 && groups[end] == 0) {
            ++end;
        }
        if (end - i > runLength) {
            runStart = i;
            runLength = end - i;
        }
        i = end == i ? i + 1 : end;
    }
    std::string text;
    for (int i = 0; i < 8; ++i) {
        // With groups 2001:db8:0:0:0:0:0:1 the run starts at 2 and has length 5, so "::" is
        // written, i moves on to 7 and the result is "2001:db8::1". Without a run, runStart stays
        // -1 and never matches.
        if (i == runStart) {
            text += "::";
            i += runLength - 1;
            continue;
        }
        // After "::" no further colon may be added.
        if (!text.empty() && text.back() != ':') {
            text += ':';
        }
        static const char kDigits[] = "0123456789abcdef";
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const int digit = (groups[i] >> shift) & 0xf;
            // Leading zeros are skipped, but the last digit is written in any case, so a zero
            // group outside the run gives "0".
            if (digit != 0 || !leading || shift == 0) {
                text += kDigits[digit];
                leading = false;
            }
        }
    }
    return text;
}

// The bracketed literal's address in canonical form, or nothing when it is not an address.
std::optional<std::string> ipv6Literal(std::string_view inner) {
    if (inner.empty() || inner.size() > 45) {
        return std::nullopt;
    }
    for (char c : inner) {
        if (!isHexDigit(c) && c != ':' && c != '.') {
            return std::nullopt;
        }
    }
    // inet_pton needs a terminated string, which a view does not promise.
    const std::string text(inner);
    in6_addr address{};
    if (inet_pton(AF_INET6, text.c_str(), &address) != 1) {
        return std::nullopt;
    }
    return canonicalIpv6(address);
}

// Digits only, value 0..65535; returned without leading zeros.
std::optional<std::string> portOf(std::string_view digits) {
    // Five digits give at most 99999, so the sum below cannot overflow. The limit counts leading
    // zeros too: "00080" becomes "80", but "000080" is refused.
    if (digits.empty() || digits.size() > 5) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : digits) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value > 65535) {
        return std::nullopt;
    }
    return std::to_string(value);
}

}  // namespace

std::optional<std::string> OriginParser::originOf(std::string_view href) {
    const size_t separator = href.find("://");
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view scheme = href.substr(0, separator);
    if (!isSchemeValid(scheme)) {
        return std::nullopt;
    }
    std::string_view authority = href.substr(separator + 3);
    const size_t end = authority.find_first_of("/?#");
    if (end != std::string_view::npos) {
        authority = authority.substr(0, end);
    }

    // The last "@" is the divider. An earlier one stays in the user information, where it is not
    // an allowed character, so "a@b@host" has no origin.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        if (!isUserInfoValid(authority.substr(0, at))) {
            return std::nullopt;
        }
        authority = authority.substr(at + 1);
    }

    std::string host;
    std::string_view rest;
    if (!authority.empty() && authority.front() == '[') {
        // The closing bracket is found first because the colons inside the brackets do not
        // introduce a port.
        const size_t close = authority.find(']');
        const auto address = close == std::string_view::npos
                                 ? std::nullopt
                                 : ipv6Literal(authority.substr(1, close - 1));
        if (!address) {
            return std::nullopt;
        }
        host = "[" + *address + "]";
        rest = authority.substr(close + 1);
    } else {
        const size_t colon = authority.find(':');
        const std::string_view name = authority.substr(0, colon);
        // The colon stays in rest, so "host:" leaves ":" and fails in portOf for want of digits,
        // while "host" leaves nothing and has no port.
        rest = colon == std::string_view::npos ? std::string_view{} : authority.substr(colon);
        if (!isRegNameValid(name)) {
            return std::nullopt;
        }
        host = lowered(name);
    }

    std::string origin = lowered(scheme) + "://" + host;
    if (!rest.empty()) {
        // Only a bracketed host can get here with something other than a colon, as in "[::1]x".
        if (rest.front() != ':') {
            return std::nullopt;
        }
        const auto port = portOf(rest.substr(1));
        if (!port) {
            return std::nullopt;
        }
        origin += ":" + *port;
    }
    return origin;
}

bool OriginParser::isHostOf(std::string_view domain, std::string_view origin) {
    const size_t separator = origin.find("://");
    if (separator == std::string_view::npos) {
        return false;
    }
    std::string_view host = origin.substr(separator + 3);
    // Only the domain is lowered, since the origin already is.
    const std::string wanted = lowered(domain);
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        return close != std::string_view::npos &&
               (wanted == host.substr(0, close + 1) || wanted == host.substr(1, close - 1));
    }
    return wanted == host.substr(0, host.find(':'));
}

}  // namespace orv
