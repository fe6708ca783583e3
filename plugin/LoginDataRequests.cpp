/*
 * Turns seven exported C calls into requests to the messaging client. Each call passes its message
 * number to askText or askInteger, which run ask() and decode the reply it brings back. ask()
 * finds the socket path, lets the cool-down veto the attempt, sends the request and feeds failures
 * back to the locator and the cool-down. Those two objects are the state kept from one call to the
 * next.
 */
#include "plugin/LoginDataRequests.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "plugin/CBoundary.h"
#include "plugin/ClientCoolDown.h"
#include "plugin/DiagnosticLog.h"
#include "plugin/MessagePortClient.h"
#include "plugin/MessagePortLocator.h"
#include "plugin/ReplyDecoder.h"

namespace {

// These numbers go out on the wire as they are, so they must match what the client expects; 104
// has no entry here.
enum : int32_t {
    kPvaCount = 102,
    kOrvNumber = 103,
    kFaceIndex = 105,
    kNickName = 106,
    kGender = 107,
    kGtKey = 108,
    kWebSt = 109,
};

using orv::ClientCoolDown;
using orv::MessagePortClient;

// Both last as long as the plug-in stays loaded; the browser calls on one thread.
orv::MessagePortLocator portLocator;
ClientCoolDown coolDown;

std::optional<std::string> ask(int32_t messageId) {
    const std::string port = portLocator.socketPath(std::getenv("XDG_RUNTIME_DIR"), geteuid());
    // An empty port path is not filtered out here: if the cool-down lets it through, request()
    // answers BadPath.
    if (!coolDown.mayAsk(port, ClientCoolDown::Clock::now())) {
        return std::nullopt;
    }
    MessagePortClient::Failure failure = MessagePortClient::Failure::None;
    auto reply = MessagePortClient(port).request(messageId, &failure);
    if (reply) {
        return reply;
    }
    orv::DiagnosticLog::write("message " + std::to_string(messageId) + ": " +
                              MessagePortClient::describe(failure));
    // These three can mean that the remembered folder is stale, so the next call looks for one
    // afresh. After the other failures the folder is kept.
    if (failure == MessagePortClient::Failure::BadPath ||
        failure == MessagePortClient::Failure::NotOwnSocket ||
        failure == MessagePortClient::Failure::Connect) {
        portLocator.forget();
    }
    // With the default limits a stuck client can hold one call for about 2 s, 1 s to send and 1 s
    // to receive. Recording the time-out lets mayAsk() spare the next calls that wait.
    if (MessagePortClient::timedOut(failure)) {
        coolDown.timedOut(port, ClientCoolDown::Clock::now());
        orv::DiagnosticLog::write(
            "the messaging client does not answer: requests answer empty for " +
            std::to_string(ClientCoolDown::kDuration.count()) + " s");
    }
    return reply;
}

char* askText(int32_t messageId) {
    return orv::answerAtCBoundary<char*>(nullptr, [&] {
        const auto reply = ask(messageId);
        // A reply of length 0 is still a reply and goes to the decoder; only a missing one gives
        // null here.
        return reply ? orv::ReplyDecoder::decodeText(*reply) : nullptr;
    });
}

int32_t askInteger(int32_t messageId) {
    return orv::answerAtCBoundary<int32_t>(0, [&] {
        const auto reply = ask(messageId);
        // Callers cannot tell a missing reply from a decoded 0.
        return reply ? orv::ReplyDecoder::decodeInteger(*reply) : 0;
    });
}

}  // namespace

extern "C" {
int32_t GetPVACount() {
    return askInteger(kPvaCount);
}
char* GetOrvNumber() {
    return askText(kOrvNumber);
}
int32_t GetFaceIndex() {
    return askInteger(kFaceIndex);
}
char* GetNickName() {
    return askText(kNickName);
}
int32_t GetGender() {
    return askInteger(kGender);
}
char* GetGtKey() {
    return askText(kGtKey);
}
char* GetWebSt() {
    return askText(kWebSt);
}
}
