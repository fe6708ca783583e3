#pragma once

#include <cstdint>
#include <string_view>

namespace orv {

// Turns the bytes of a messaging-client reply into the value a request function returns.
class ReplyDecoder {
  public:
    // A new buffer from the C allocator holding the bytes followed by a NUL, or null when it
    // cannot be allocated. The caller frees it with free().
    static char* decodeText(std::string_view bytes);

    // Reads decimal text as atoi does (leading white space, optional sign, digits up to the
    // first non-digit, 0 without digits), never past the end of the bytes. Values beyond the
    // 32-bit range saturate.
    static int32_t decodeInteger(std::string_view bytes);
};

}  // namespace orv
