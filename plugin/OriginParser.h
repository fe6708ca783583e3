#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// Forms the origin of a page address: lower-case scheme and host joined by "://", then ":" and
// the port when the address states one, without leading zeros. User information is dropped; an
// IPv6 host is written in canonical form (as [2001:db8::1]). Anything that does not parse
// strictly (no "://", a bad scheme, an empty or ill-formed host, a bad port) has no origin.
class OriginParser {
  public:
    static std::optional<std::string> originOf(std::string_view href);
    // Whether a document's domain (as the page reads document.domain) is the host of an origin
    // formed above, letter case aside; an IPv6 host matches with or without its brackets.
    static bool isHostOf(std::string_view domain, std::string_view origin);
};

}  // namespace orv
