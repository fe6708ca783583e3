#pragma once

#include <array>
#include <cstdint>

namespace orv {

// Wire format of the message port. Request: message number (signed 32-bit), data length
// (unsigned 32-bit, always 0 here), both big-endian. Reply: length (unsigned 32-bit big-endian)
// followed by that many bytes.
class MessageFrame {
  public:
    static constexpr uint32_t kMaxReplyLength = 1024 * 1024;

    static std::array<uint8_t, 8> encodeRequest(int32_t messageId);
    static uint32_t decodeLength(const std::array<uint8_t, 4>& header);
};

}  // namespace orv
