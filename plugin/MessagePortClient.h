#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orv {

// Sends one request to the messaging client's port and waits for its reply. Each request opens
// its own connection. A missing socket, a path that is not a socket of this user itself (a link,
// another user's socket), a refused connection or a server run by another user fails at once;
// connecting and sending are bounded by the send time-out, the reply by the receive time-out
// counted from the end of sending.
class MessagePortClient {
  public:
    static constexpr std::chrono::milliseconds kSendTimeout{1000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{1000};

    explicit MessagePortClient(std::string socketPath,
                               std::chrono::milliseconds sendTimeout = kSendTimeout,
                               std::chrono::milliseconds receiveTimeout = kReceiveTimeout);

    // The reply's bytes, or nothing on any failure.
    std::optional<std::string> request(int32_t messageId) const;

  private:
    std::string socketPath_;
    std::chrono::milliseconds sendTimeout_;
    std::chrono::milliseconds receiveTimeout_;
};

}  // namespace orv
