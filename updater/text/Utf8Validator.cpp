/*
 * Validation walks the text one sequence at a time: isValid() asks sequenceLength() for the length
 * at each position and steps over it. A length of 0 ends the walk as invalid, and other lengths
 * are at least 1, so the loop must finish. Empty text is valid.
 */
#include "updater/text/Utf8Validator.h"

namespace orv {

// `pos` must be below bytes.size(), since the lead byte is read unchecked. For E2 82 AC the lead
// gives length 3, 82 lies within 80..BF and AC has the continuation bits 10, so the result is 3.
std::size_t Utf8Validator::sequenceLength(std::string_view bytes, std::size_t pos) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(pos);
    std::size_t length = 0;
    // Bounds of the first continuation byte, which rule out overlong forms, surrogates and
    // values above U+10FFFF.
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
    // The size test comes first, so a sequence cut off at the end is refused before its missing
    // bytes are read.
    if (pos + length > bytes.size() || at(pos + 1) < low || at(pos + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((at(pos + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

bool Utf8Validator::isValid(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, pos);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

}  // namespace orv
