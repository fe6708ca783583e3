#pragma once

#include <cstdint>
#include <string_view>

namespace orv::fuzz {

// A plain decoding UTF-8 check to hold the project's validators against: every sequence decodes
// to a scalar value in its shortest form, no surrogates, nothing above U+10FFFF.
inline bool isUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        std::uint32_t value = lead;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0) {
                length = 2;
                value = lead & 0x1F;
            } else if ((lead & 0xF0) == 0xE0) {
                length = 3;
                value = lead & 0x0F;
            } else if ((lead & 0xF8) == 0xF0) {
                length = 4;
                value = lead & 0x07;
            } else {
                return false;
            }
            if (i + length > bytes.size()) {
                return false;
            }
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(bytes[i + k]);
                if ((next & 0xC0) != 0x80) {
                    return false;
                }
                value = (value << 6) | (next & 0x3F);
            }
            const std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
            if (value < shortest[length] || value > 0x10FFFF ||
                (value >= 0xD800 && value <= 0xDFFF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

}  // namespace orv::fuzz
