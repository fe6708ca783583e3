/*
 * Walks the bytes one character at a time: the lead byte fixes how many continuation bytes must
 * follow and the range of the first, and the first breach ends the walk. Empty input is valid.
 */
#include "updater/versioncheck/Utf8Validator.h"

namespace orv {

bool Utf8Validator::isValid(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int trailing = 0;
        // Bounds of the first continuation byte, which rule out overlong forms, surrogates and
        // values above U+10FFFF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trailing = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trailing = 2;
            if (lead == 0xE0) {
                // 0xE0 0x80 0x80 would spell U+0000 in three bytes; from 0xA0 on the value needs
                // all three.
                low = 0xA0;
            } else if (lead == 0xED) {
                high = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trailing = 3;
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        // end - p counts the lead byte too: with trailing 2 and two bytes left, 2 <= 2 refuses the
        // cut character before p[2] is read past the end.
        if (end - p <= trailing) {
            return false;
        }
        if (p[1] < low || p[1] > high) {
            return false;
        }
        for (int i = 2; i <= trailing; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) {
                return false;
            }
        }
        p += trailing + 1;
    }
    return true;
}

}  // namespace orv
