#include "updater/versioncheck/VersionCheckRequest.h"

#include <json-c/json.h>

namespace orv {
namespace {

json_object* jsonText(const std::string& text) {
    return json_object_new_string_len(text.data(), int(text.size()));
}

// json-c writes byte 0x0C as "\f"; the request writes it as "\u000c", like every other control
// byte without a short escape. Escapes are walked in pairs so that "\\f" stays as it is.
std::string formFeedAsUnicodeEscape(const std::string& printed) {
    std::string text;
    text.reserve(printed.size());
    for (std::size_t i = 0; i < printed.size(); ++i) {
        if (printed[i] != '\\' || i + 1 == printed.size()) {
            text += printed[i];
            continue;
        }
        const char escaped = printed[++i];
        text += escaped == 'f' ? std::string("\\u000c") : std::string{'\\', escaped};
    }
    return text;
}

}  // namespace

std::string VersionCheckRequest::text(std::int32_t osVersionNumber, const std::string& localVersion,
                                      const std::string& uin) {
    json_object* request = json_object_new_object();
    json_object_object_add(request, "COS", jsonText(std::to_string(osVersionNumber)));
    json_object_object_add(request, "Cmd", json_object_new_int(kCmd));
    json_object_object_add(request, "CSoftID", json_object_new_int(kSoftID));
    json_object_object_add(request, "COSLan", json_object_new_int(kLanguage));
    json_object_object_add(request, "UIN", jsonText(uin));
    json_object_object_add(request, "CVer", jsonText(localVersion));
    json_object_object_add(request, "GUID", json_object_new_string(kGuid));
    json_object_object_add(request, "TriggerMode", json_object_new_int(kTriggerMode));
    std::string text = formFeedAsUnicodeEscape(json_object_to_json_string(request));
    json_object_put(request);
    return text;
}

}  // namespace orv
