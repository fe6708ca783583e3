// The request text for any installed version and OS version number: it always parses back to the
// same eight members, in order, with the values they were made from.

#include <json-c/json.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "updater/versioncheck/VersionCheckRequest.h"

namespace {

using orv::VersionCheckRequest;

// Any fixed digits would do here: the same constant goes into the request and is compared with the
// parsed UIN below.
constexpr const char* kUin = "20480512";

// Taking json-c's own length keeps a NUL inside the value part of the comparison. The view borrows
// the value's storage, so it must not outlive the parsed tree.
std::string_view textOf(json_object* value) {
    return {json_object_get_string(value), std::size_t(json_object_get_string_len(value))};
}

bool isText(json_object* value, std::string_view expected) {
    return json_object_is_type(value, json_type_string) && textOf(value) == expected;
}

// Read as 64 bits because json-c's 32-bit getter clamps: 2147483648 would come back as 2147483647
// and could pass for it.
bool isInteger(json_object* value, std::int32_t expected) {
    return json_object_is_type(value, json_type_int) && json_object_get_int64(value) == expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int32_t osVersion = 0;
    // Six bytes of input give four for the number and two for the version; with three, the number
    // stays 0 and all three become the version. Copying avoids a misaligned read.
    if (size >= sizeof osVersion) {
        std::memcpy(&osVersion, data, sizeof osVersion);
        data += sizeof osVersion;
        size -= sizeof osVersion;
    }
    const std::string localVersion(reinterpret_cast<const char*>(data), size);

    const std::string text = VersionCheckRequest::text(osVersion, localVersion, kUin);
    ORV_FUZZ_CHECK(text.rfind("{ \"COS\": \"", 0) == 0);
    ORV_FUZZ_CHECK(text.size() >= 2 && text.compare(text.size() - 2, 2, " }") == 0);
    // The explicit length 3 keeps the NUL in the searched set. A NUL in the text would also end
    // the c_str() parse below early.
    ORV_FUZZ_CHECK(text.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos);

    std::unique_ptr<json_object, decltype(&json_object_put)> root(json_tokener_parse(text.c_str()),
                                                                  json_object_put);
    ORV_FUZZ_CHECK(root && json_object_is_type(root.get(), json_type_object));
    // Eight members here keep index within keys in the loop below.
    ORV_FUZZ_CHECK(json_object_object_length(root.get()) == 8);

    const char* const keys[] = {"COS", "Cmd",  "CSoftID", "COSLan",
                                "UIN", "CVer", "GUID",    "TriggerMode"};
    int index = 0;
    // json-c walks members in the order they were added, so this compares order as well as names.
    json_object_object_foreach(root.get(), key, value) {
        ORV_FUZZ_CHECK(std::strcmp(key, keys[index]) == 0);
        ++index;
        (void)value;
    }
    json_object* const object = root.get();
    const auto member = [object](const char* key) { return json_object_object_get(object, key); };
    ORV_FUZZ_CHECK(isText(member("COS"), std::to_string(osVersion)));
    ORV_FUZZ_CHECK(isInteger(member("Cmd"), VersionCheckRequest::kCmd));
    ORV_FUZZ_CHECK(isInteger(member("CSoftID"), VersionCheckRequest::kSoftID));
    ORV_FUZZ_CHECK(isInteger(member("COSLan"), VersionCheckRequest::kLanguage));
    ORV_FUZZ_CHECK(isText(member("UIN"), kUin));
    // The version is arbitrary bytes, quotes and control characters included, so this holds only
    // if escaping and parsing undo each other.
    ORV_FUZZ_CHECK(isText(member("CVer"), localVersion));
    ORV_FUZZ_CHECK(isText(member("GUID"), VersionCheckRequest::kGuid));
    ORV_FUZZ_CHECK(isInteger(member("TriggerMode"), VersionCheckRequest::kTriggerMode));
    return 0;
}
