/*
 * The kernel release string is read once at construction, and each query parses the wanted number
 * out of it again. Answers from one object therefore belong to the same release. If uname fails
 * the string is empty, and every selector fails.
 */
#include "updater/versioncheck/UnameGestalt.h"

#include <sys/utsname.h>

#include <limits>

namespace orv {
namespace {

std::string kernelRelease() {
    struct utsname name {};
    if (::uname(&name) != 0) {
        return {};
    }
    return name.release;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The index-th (0-based) of the dot-separated decimal numbers at the start of `release`.
bool releaseNumber(const std::string& release, int index, std::int32_t& number) {
    std::size_t pos = 0;
    // For "6.1.0-18-amd64" and index 1, the first round reads 6 and steps over the dot, and the
    // second reads 1 and returns it. Index 2 returns 0 before the '-' is looked at.
    for (int i = 0;; ++i) {
        if (pos >= release.size() || !isDigit(release[pos])) {
            return false;
        }
        std::int64_t value = 0;
        while (pos < release.size() && isDigit(release[pos])) {
            value = value * 10 + (release[pos] - '0');
            // Checked after each digit, so a long run of digits cannot overflow the 64-bit value.
            if (value > std::numeric_limits<std::int32_t>::max()) {
                return false;
            }
            ++pos;
        }
        if (i == index) {
            number = std::int32_t(value);
            return true;
        }
        if (pos >= release.size() || release[pos] != '.') {
            return false;
        }
        ++pos;
    }
}

}  // namespace

UnameGestalt::UnameGestalt() : release_(kernelRelease()) {}

std::int32_t UnameGestalt::query(std::uint32_t selector, std::int32_t& response) const {
    int index = -1;
    switch (selector) {
        case kSystemMajor:
            index = 0;
            break;
        case kSystemMinor:
            index = 1;
            break;
        case kSystemPatch:
            index = 2;
            break;
        default:
            return kUnknownSelector;
    }
    std::int32_t number = 0;
    if (!releaseNumber(release_, index, number)) {
        // `response` stays untouched on failure. The low 16 bits of -5551 are 0xEA51, not zero, so
        // Gestalt::failed() recognises this status.
        return kUnknownSelector;
    }
    response = number;
    return 0;
}

}  // namespace orv
