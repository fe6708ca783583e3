/*
 * The system version is read from separate major, minor and patch answers, or from one packed word
 * if the major selector fails. Both ways end in compose(), so 6.1.0 becomes 60100.
 */
#include "updater/versioncheck/SystemVersionProbe.h"

#include "updater/versioncheck/UnameGestalt.h"

#include <limits>

namespace orv {
namespace {

// Numbers the result cannot hold read as "the system does not tell".
std::int32_t compose(std::int64_t major, std::int64_t minor, std::int64_t patch) {
    // Computed in 64 bits, where 32-bit inputs cannot overflow: major 214749 gives 2147490000, too
    // big for the result, hence 0.
    const std::int64_t number = major * 10000 + minor * 100 + patch;
    if (number < 0 || number > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return std::int32_t(number);
}

}  // namespace

std::int32_t SystemVersionProbe::currentSystemVersionNumber(const Gestalt& gestalt) {
    std::int32_t major = 0;
    if (!Gestalt::failed(gestalt.query(Gestalt::kSystemMajor, major))) {
        std::int32_t minor = 0;
        std::int32_t patch = 0;
        // Once the major is known there is no fallback: a missing minor or patch makes the whole
        // answer 0.
        if (Gestalt::failed(gestalt.query(Gestalt::kSystemMinor, minor)) ||
            Gestalt::failed(gestalt.query(Gestalt::kSystemPatch, patch))) {
            return 0;
        }
        return compose(major, minor, patch);
    }
    std::int32_t word = 0;
    if (Gestalt::failed(gestalt.query(Gestalt::kSystemVersion, word))) {
        return 0;
    }
    const std::uint32_t v = std::uint32_t(word);
    // The major is two decimal digits, one per nibble: 0x1068 reads as 10, 6, 8 and gives 100608.
    return compose(((v >> 12) & 0xF) * 10 + ((v >> 8) & 0xF), (v >> 4) & 0xF, v & 0xF);
}

std::int32_t SystemVersionProbe::currentSystemVersionNumber() {
    return currentSystemVersionNumber(UnameGestalt());
}

}  // namespace orv
