#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace orv {

// The nonce a check sends for its reply proof: 32 random bytes from getrandom(2), written as
// base64url without padding (43 characters).
class ReplyNonce {
  public:
    static constexpr std::size_t kBytes = 32;
    using Bytes = std::array<unsigned char, kBytes>;

    static std::string encode(const Bytes& bytes);
    // A fresh nonce; nothing, with errno set, when the system gives no random bytes.
    static std::optional<std::string> draw();
};

}  // namespace orv
