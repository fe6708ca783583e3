/*
 * Converts between integers and the port's bytes by shifting, so the result does not depend on the
 * host's byte order.
 */
#include "plugin/MessageFrame.h"

namespace orv {

// Message 102 becomes 00 00 00 66 00 00 00 00.
std::array<uint8_t, 8> MessageFrame::encodeRequest(int32_t messageId) {
    const auto id = static_cast<uint32_t>(messageId);
    return {static_cast<uint8_t>(id >> 24),
            static_cast<uint8_t>(id >> 16),
            static_cast<uint8_t>(id >> 8),
            static_cast<uint8_t>(id),
            0,
            0,
            0,
            0};
}

// The header 00 00 01 02 gives 258; the range is checked by the caller.
uint32_t MessageFrame::decodeLength(const std::array<uint8_t, 4>& header) {
    return (uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16) | (uint32_t{header[2]} << 8) |
           uint32_t{header[3]};
}

}  // namespace orv
