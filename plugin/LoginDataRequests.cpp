#include "plugin/LoginDataRequests.h"

#include <optional>
#include <string>

#include "plugin/CBoundary.h"
#include "plugin/DiagnosticLog.h"
#include "plugin/MessagePortClient.h"
#include "plugin/MessagePortPath.h"
#include "plugin/ReplyDecoder.h"

namespace {

enum : int32_t {
    kPvaCount = 102,
    kOrvNumber = 103,
    kFaceIndex = 105,
    kNickName = 106,
    kGender = 107,
    kGtKey = 108,
    kWebSt = 109,
};

std::optional<std::string> ask(int32_t messageId) {
    orv::MessagePortClient::Failure failure = orv::MessagePortClient::Failure::None;
    auto reply =
        orv::MessagePortClient(orv::MessagePortPath::current()).request(messageId, &failure);
    if (!reply) {
        orv::DiagnosticLog::write("message " + std::to_string(messageId) + ": " +
                                  orv::MessagePortClient::describe(failure));
    }
    return reply;
}

char* askText(int32_t messageId) {
    return orv::answerAtCBoundary<char*>(nullptr, [&] {
        const auto reply = ask(messageId);
        return reply ? orv::ReplyDecoder::decodeText(*reply) : nullptr;
    });
}

int32_t askInteger(int32_t messageId) {
    return orv::answerAtCBoundary<int32_t>(0, [&] {
        const auto reply = ask(messageId);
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
