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

    enum class Failure {
        None,
        BadPath,          // empty, too long for a socket address, or with a NUL byte
        NotOwnSocket,     // nothing there, or not a socket of this user itself
        Connect,          // refused
        ForeignServer,    // the server runs as another user
        Send,             // the request could not be sent
        Receive,          // the reply ended early
        ReplyTooLong,     // the reply announced more than kMaxReplyLength bytes
        SendTimedOut,     // no room to connect, or to send, within the send time-out
        ReceiveTimedOut,  // no whole reply within the receive time-out
    };
    static const char* describe(Failure failure);
    // Whether the failure waited out a time-out: the client is there but does not answer.
    static bool timedOut(Failure failure);

    explicit MessagePortClient(std::string socketPath,
                               std::chrono::milliseconds sendTimeout = kSendTimeout,
                               std::chrono::milliseconds receiveTimeout = kReceiveTimeout);

    // The reply's bytes, or nothing on any failure; `failure`, when given, receives why.
    std::optional<std::string> request(int32_t messageId, Failure* failure = nullptr) const;

  private:
    // Fills `reply` on success.
    Failure exchange(int32_t messageId, std::string& reply) const;

    std::string socketPath_;
    std::chrono::milliseconds sendTimeout_;
    std::chrono::milliseconds receiveTimeout_;
};

}  // namespace orv
