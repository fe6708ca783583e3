#include "updater/versioncheck/VersionReplyParser.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>

namespace orv {
namespace {

// A text whole, NUL bytes from "\u0000" included; any other value as json-c writes it.
std::string textValue(json_object* value) {
    if (json_object_is_type(value, json_type_string)) {
        return {json_object_get_string(value), std::size_t(json_object_get_string_len(value))};
    }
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

// "Size" exactly: a JSON integer, or a text of decimal digits alone, from 0 to 2^63 - 1. Nothing
// for anything else: a negative or larger number, one written with a fraction or an exponent, a
// text with a sign, a blank or any other character, a boolean, an array or an object.
std::optional<std::uint64_t> sizeValue(json_object* value) {
    constexpr auto kLargest = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (json_object_is_type(value, json_type_int)) {
        // json-c keeps a number above 2^63 - 1 as an unsigned one, and one beyond 2^64 - 1 as
        // 2^64 - 1: both read above the largest size.
        if (json_object_get_int64(value) < 0 || json_object_get_uint64(value) > kLargest) {
            return std::nullopt;
        }
        return json_object_get_uint64(value);
    }
    if (!json_object_is_type(value, json_type_string)) {
        return std::nullopt;
    }
    const std::string_view text(json_object_get_string(value),
                                std::size_t(json_object_get_string_len(value)));
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint64_t size = 0;
    for (const char digit : text) {
        const auto units = std::uint64_t(digit - '0');
        if (size > (kLargest - units) / 10) {
            return std::nullopt;
        }
        size = size * 10 + units;
    }
    return size;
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
    // 0 when it is no size; an offer with such a "Size" is refused below.
    {"Size", [](VersionInfo& r, json_object* v) { r.setSize(sizeValue(v).value_or(0)); }},
};

}  // namespace

std::optional<VersionInfo> VersionReplyParser::parseStringValue(
    const std::optional<std::string>& text, FailureReason* reason) {
    const auto refused = [reason](FailureReason::Kind why) {
        if (reason != nullptr) {
            *reason = why;
        }
        return std::nullopt;
    };
    std::unique_ptr<json_object, decltype(&json_object_put)> root(
        json_tokener_parse(text ? text->c_str() : ""), json_object_put);
    if (!root || !json_object_is_type(root.get(), json_type_object)) {
        return refused(FailureReason::MalformedReply);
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
    // The object holds the last of duplicate members only.
    json_object* size = nullptr;
    if (record.flag() == 1 && json_object_object_get_ex(root.get(), "Size", &size) &&
        size != nullptr && !sizeValue(size)) {
        return refused(FailureReason::MalformedOffer);
    }
    if (reason != nullptr) {
        *reason = {};
    }
    return record;
}

}  // namespace orv
