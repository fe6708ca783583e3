/*
 * Turns reply bytes into C-allocated text or a 32-bit number, going by the view's length alone, so
 * the bytes need no terminator.
 */
#include "plugin/ReplyDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace orv {

char* ReplyDecoder::decodeText(std::string_view bytes) {
    auto* buffer = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (buffer == nullptr) {
        return nullptr;
    }
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!bytes.empty()) {
        std::memcpy(buffer, bytes.data(), bytes.size());
    }
    buffer[bytes.size()] = '\0';
    return buffer;
}

int32_t ReplyDecoder::decodeInteger(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) {
        negative = bytes[i] == '-';
        ++i;
    }
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        // Once past the limit the magnitude stops growing, at 21474836489 at most, so it cannot
        // overflow. "2147483648" gives 2147483647, and "-2147483648" is kept exactly.
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (bytes[i] - '0');
        }
    }
    if (negative) {
        return static_cast<int32_t>(-std::min(magnitude, kLimit));
    }
    return static_cast<int32_t>(std::min(magnitude, kLimit - 1));
}

}  // namespace orv
