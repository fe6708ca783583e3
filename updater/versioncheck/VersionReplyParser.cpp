#include "updater/versioncheck/VersionReplyParser.h"

#include <json-c/json.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string_view>

namespace orv {
namespace {

std::string textValue(json_object* value) {
    return json_object_get_string(value);
}

// json_object_get_int, except that a NaN (which json-c accepts) reads as 0 instead of an undefined
// conversion.
std::int32_t intValue(json_object* value) {
    if (json_object_is_type(value, json_type_double) && std::isnan(json_object_get_double(value))) {
        return 0;
    }
    return json_object_get_int(value);
}

using Store = void (*)(VersionInfo&, json_object*);

struct Member {
    std::string_view key;
    Store store;
};

constexpr Member kMembers[] = {
    {"Hash", [](VersionInfo& r, json_object* v) { r.setHash(textValue(v)); }},
    {"CSoftID", [](VersionInfo& r, json_object* v) { r.setSoftID(intValue(v)); }},
    {"Desp", [](VersionInfo& r, json_object* v) { r.setDescription(textValue(v)); }},
    {"ErrCode", [](VersionInfo& r, json_object* v) { r.setErrCode(intValue(v)); }},
    {"Sign", [](VersionInfo& r, json_object* v) { r.setSign(textValue(v)); }},
    {"DownloadUrl", [](VersionInfo& r, json_object* v) { r.setVersionURL(textValue(v)); }},
    {"InstallType", [](VersionInfo& r, json_object* v) { r.setInstallType(intValue(v)); }},
    {"NewVer", [](VersionInfo& r, json_object* v) { r.setVersion(textValue(v)); }},
    {"Flags", [](VersionInfo& r, json_object* v) { r.setFlag(intValue(v)); }},
    {"File", [](VersionInfo& r, json_object* v) { r.setFileName(textValue(v)); }},
    // Read as a signed 32-bit number, then widened with its sign.
    {"Size",
     [](VersionInfo& r, json_object* v) { r.setSize(std::uint64_t(std::int64_t(intValue(v)))); }},
};

}  // namespace

std::optional<VersionInfo> VersionReplyParser::parseStringValue(
    const std::optional<std::string>& text) {
    std::unique_ptr<json_object, decltype(&json_object_put)> root(
        json_tokener_parse(text ? text->c_str() : ""), json_object_put);
    if (!root || !json_object_is_type(root.get(), json_type_object)) {
        return std::nullopt;
    }
    VersionInfo record;
    json_object_object_foreach(root.get(), key, value) {
        if (value == nullptr) {
            continue;
        }
        for (const Member& member : kMembers) {
            if (member.key == key) {
                member.store(record, value);
                break;
            }
        }
    }
    return record;
}

}  // namespace orv
