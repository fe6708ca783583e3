/*
 * Splits the configured list into owned strings once, on the first use of configured(), and
 * answers lookups by a linear, case-sensitive search.
 */
#include "plugin/AllowedOrigins.h"

#include <algorithm>

#include "plugin/AllowedOriginsConfig.h"

namespace orv {

AllowedOrigins::AllowedOrigins(std::string_view semicolonList) {
    while (!semicolonList.empty()) {
        const size_t end = semicolonList.find(';');
        const std::string_view entry = semicolonList.substr(0, end);
        if (!entry.empty()) {
            entries_.emplace_back(entry);
        }
        // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the last entry
        // would repeat forever.
        if (end == std::string_view::npos) {
            break;
        }
        semicolonList.remove_prefix(end + 1);
    }
}

bool AllowedOrigins::contains(std::string_view origin) const {
    return std::find(entries_.begin(), entries_.end(), origin) != entries_.end();
}

const AllowedOrigins& AllowedOrigins::configured() {
    static const AllowedOrigins origins(kConfiguredAllowedOrigins);
    return origins;
}

}  // namespace orv
