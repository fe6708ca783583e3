/*
 * Collects the members of a check reply through chained setters and turns them into two texts: the
 * JSON for the client and the offer text for signing. A setter overwrites, so the last value given
 * for a member counts, and neither text() nor offerText() changes the builder. A signature is
 * therefore made from the other members first and put back with sign() before text() is called.
 */
#include "tools/update_service_simulator/CheckReplyBuilder.h"

#include "updater/versioncheck/OfferText.h"

#include <json-c/json.h>

namespace orv::sim {

CheckReplyBuilder& CheckReplyBuilder::errCode(std::int64_t value) {
    errCode_ = value;
    return *this;
}
CheckReplyBuilder& CheckReplyBuilder::flags(std::int64_t value) {
    flags_ = value;
    return *this;
}
CheckReplyBuilder& CheckReplyBuilder::newVersion(const std::string& value) {
    newVersion_ = value;
    return *this;
}
CheckReplyBuilder& CheckReplyBuilder::downloadUrl(const std::string& value) {
    downloadUrl_ = value;
    return *this;
}
CheckReplyBuilder& CheckReplyBuilder::desp(const std::string& value) {
    desp_ = value;
    return *this;
}
CheckReplyBuilder& CheckReplyBuilder::size(std::int64_t value) {
    size_ = value;
    return *this;
}
CheckReplyBuilder& CheckReplyBuilder::hash(const std::string& value) {
    hash_ = value;
    return *this;
}
CheckReplyBuilder& CheckReplyBuilder::file(const std::string& value) {
    file_ = value;
    return *this;
}

CheckReplyBuilder& CheckReplyBuilder::sign(const std::string& value) {
    sign_ = value;
    return *this;
}

std::optional<std::string> CheckReplyBuilder::offerText(
    const std::optional<std::string>& version, const std::optional<std::string>& file) const {
    // An unset member goes in as an empty string or a size of 0. With newVersion_ "2" and version
    // "3", the text is made over "3" while the reply still says "2".
    return OfferText::build(version.value_or(newVersion_.value_or("")),
                            std::uint64_t(size_.value_or(0)), hash_.value_or(""),
                            file.value_or(file_.value_or("")), desp_.value_or(""));
}

std::string CheckReplyBuilder::text() const {
    json_object* reply = json_object_new_object();
    auto addText = [reply](const char* key, const std::optional<std::string>& value) {
        if (value) {
            json_object_object_add(reply, key,
                                   json_object_new_string_len(value->data(), int(value->size())));
        }
    };
    json_object_object_add(reply, "ErrCode", json_object_new_int64(errCode_));
    json_object_object_add(reply, "Flags", json_object_new_int64(flags_));
    addText("NewVer", newVersion_);
    addText("DownloadUrl", downloadUrl_);
    addText("Desp", desp_);
    if (size_) {
        // The service writes the size as a decimal string.
        addText("Size", std::to_string(*size_));
    }
    addText("Hash", hash_);
    addText("File", file_);
    addText("Sign", sign_);
    // The returned characters belong to reply, so they are copied into result before
    // json_object_put releases the object.
    std::string result = json_object_to_json_string_ext(
        reply, JSON_C_TO_STRING_SPACED | JSON_C_TO_STRING_NOSLASHESCAPE);
    json_object_put(reply);
    return result;
}

}  // namespace orv::sim
