// The page address the host reports for the origin check. Where the parser gives an origin, it
// agrees with a plain split of the address (IPv6 hosts as the C library prints them), has the
// form of an allow-list entry and is its own origin.

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "plugin/OriginParser.h"

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// A bracketed IPv6 host as the C library prints the address, with a dotted IPv4 tail written as
// two hex groups.
std::string referenceIpv6Host(std::string_view host) {
    const std::string inner(host.substr(1, host.size() - 2));
    in6_addr address{};
    ORV_FUZZ_CHECK(::inet_pton(AF_INET6, inner.c_str(), &address) == 1);
    char text[INET6_ADDRSTRLEN] = {};
    ORV_FUZZ_CHECK(::inet_ntop(AF_INET6, &address, text, sizeof text) != nullptr);
    std::string printed(text);
    const std::size_t dotted = printed.find('.');
    if (dotted != std::string::npos) {
        const std::size_t tail = printed.rfind(':', dotted) + 1;
        char groups[16];
        std::snprintf(groups, sizeof groups, "%x:%x",
                      address.s6_addr[12] << 8 | address.s6_addr[13],
                      address.s6_addr[14] << 8 | address.s6_addr[15]);
        printed = printed.substr(0, tail) + groups;
    }
    return "[" + printed + "]";
}

// scheme "://" [userinfo "@"] host [":" port] [path, query or fragment], split without any
// validation; the port loses its leading zeros.
std::string referenceOrigin(std::string_view href) {
    const std::size_t separator = href.find("://");
    ORV_FUZZ_CHECK(separator != std::string_view::npos);
    std::string_view authority = href.substr(separator + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    const std::size_t hostEnd = authority.find(
        ':', authority.empty() || authority.front() != '[' ? 0 : authority.find(']'));
    const std::string_view host = authority.substr(0, hostEnd);
    std::string origin = lowered(href.substr(0, separator)) + "://" +
                         (host.front() == '[' ? referenceIpv6Host(host) : lowered(host));
    if (hostEnd != std::string_view::npos) {
        std::string_view port = authority.substr(hostEnd + 1);
        while (port.size() > 1 && port.front() == '0') {
            port.remove_prefix(1);
        }
        origin += ':';
        origin += port;
    }
    return origin;
}

bool isLowerAlpha(char c) {
    return c >= 'a' && c <= 'z';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The form an allow-list entry must have: [a-z][a-z0-9+.-]* "://" ( [a-z0-9._~-]+ | "[" [0-9a-f:.]+
// "]" ) [ ":" [0-9]+ ].
bool hasEntryForm(std::string_view origin) {
    const std::size_t separator = origin.find("://");
    if (separator == std::string_view::npos || separator == 0 || !isLowerAlpha(origin.front())) {
        return false;
    }
    for (const char c : origin.substr(0, separator)) {
        if (!isLowerAlpha(c) && !isDigit(c) && c != '+' && c != '.' && c != '-') {
            return false;
        }
    }
    std::string_view rest = origin.substr(separator + 3);
    std::size_t hostEnd = 0;
    if (!rest.empty() && rest.front() == '[') {
        hostEnd = rest.find(']');
        if (hostEnd == std::string_view::npos || hostEnd == 1) {
            return false;
        }
        for (const char c : rest.substr(1, hostEnd - 1)) {
            if (!isDigit(c) && !(c >= 'a' && c <= 'f') && c != ':' && c != '.') {
                return false;
            }
        }
        ++hostEnd;
    } else {
        while (hostEnd < rest.size() && rest[hostEnd] != ':') {
            const char c = rest[hostEnd];
            if (!isLowerAlpha(c) && !isDigit(c) && c != '.' && c != '_' && c != '~' && c != '-') {
                return false;
            }
            ++hostEnd;
        }
        if (hostEnd == 0) {
            return false;
        }
    }
    const std::string_view port = rest.substr(hostEnd);
    if (port.empty()) {
        return true;
    }
    if (port.size() < 2 || port.front() != ':') {
        return false;
    }
    for (const char c : port.substr(1)) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view href(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> origin = orv::OriginParser::originOf(href);
    if (!origin) {
        return 0;
    }
    ORV_FUZZ_CHECK(*origin == referenceOrigin(href));
    ORV_FUZZ_CHECK(hasEntryForm(*origin));
    ORV_FUZZ_CHECK(orv::OriginParser::originOf(*origin) == origin);
    return 0;
}
