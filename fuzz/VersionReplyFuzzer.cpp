// The update service's reply body: UTF-8 check, JSON parsing, the outcome of the check and the
// verification of its offer.

#include <json-c/json.h>

#include <cstdint>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "fuzz/ReferenceUtf8.h"
#include "updater/text/Utf8Validator.h"
#include "updater/versioncheck/OfferText.h"
#include "updater/versioncheck/OfferVerification.h"
#include "updater/versioncheck/VersionCheckOutcome.h"
#include "updater/versioncheck/VersionComparison.h"
#include "updater/versioncheck/VersionReplyParser.h"

#include <algorithm>

namespace {

using orv::VersionInfo;

// The record written back as a reply: every known member with the value the record holds.
std::string replyOf(const VersionInfo& record) {
    json_object* reply = json_object_new_object();
    const auto text = [&](const char* key, const std::string& value) {
        // Whole values: a NUL escaped in the reply stays part of the value.
        json_object_object_add(
            reply, key, json_object_new_string_len(value.data(), static_cast<int>(value.size())));
    };
    const auto integer = [&](const char* key, std::int32_t value) {
        json_object_object_add(reply, key, json_object_new_int(value));
    };
    text("Hash", record.hash());
    integer("CSoftID", record.softID());
    text("Desp", record.description());
    integer("ErrCode", record.errCode());
    text("Sign", record.sign());
    text("DownloadUrl", record.versionURL());
    integer("InstallType", record.installType());
    text("NewVer", record.version());
    integer("Flags", record.flag());
    text("File", record.fileName());
    json_object_object_add(reply, "Size",
                           json_object_new_int64(static_cast<std::int64_t>(record.size())));
    std::string printed = json_object_to_json_string(reply);
    json_object_put(reply);
    return printed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const bool utf8 = orv::Utf8Validator::isValid(body);
    ORV_FUZZ_CHECK(utf8 == orv::fuzz::isUtf8(body));

    const VersionInfo outcome = orv::VersionCheckOutcome::record(false, true, 200, body);
    const auto parsed = orv::VersionReplyParser::parseStringValue(body);
    if (!utf8 || !parsed) {
        ORV_FUZZ_CHECK(outcome == orv::VersionCheckOutcome::failure());
        return 0;
    }
    ORV_FUZZ_CHECK(!parsed->isConnectionError() && !parsed->hasNewVersion());
    ORV_FUZZ_CHECK(!outcome.isConnectionError());
    ORV_FUZZ_CHECK(outcome.hasNewVersion() == (outcome.flag() == 1));
    VersionInfo expected = *parsed;
    expected.setHasNewVersion(parsed->flag() == 1);
    ORV_FUZZ_CHECK(outcome == expected);
    // A size is at most 2^63 - 1.
    ORV_FUZZ_CHECK(parsed->size() <= std::uint64_t(INT64_MAX));

    // Each field comes from its own member: the record printed back parses to itself.
    ORV_FUZZ_CHECK(orv::VersionReplyParser::parseStringValue(replyOf(*parsed)) == parsed);

    // No reply can forge a signature: with a key, an offer is a failed check; anything else stays.
    using orv::OfferVerification;
    const auto verified = OfferVerification::check(
        outcome, {"oXMEtxBUcRm1bmresOKth/gdiGQV0aaFUGjy/65lZN0="}, "2.1.1620.400");
    if (outcome.hasNewVersion()) {
        ORV_FUZZ_CHECK(verified.verdict == OfferVerification::Verdict::Rejected);
        ORV_FUZZ_CHECK(verified.record == orv::VersionCheckOutcome::failure());
    } else {
        ORV_FUZZ_CHECK(verified.verdict == OfferVerification::Verdict::Trusted);
        ORV_FUZZ_CHECK(verified.record == outcome);
    }
    // The offer text has its six lines whatever the values hold.
    if (const auto text = orv::OfferText::of(outcome)) {
        ORV_FUZZ_CHECK(std::count(text->begin(), text->end(), '\n') == 6);
    }
    // Versions are ordered both ways alike.
    const auto order = orv::VersionComparison::compare(outcome.version(), outcome.fileName());
    const auto reverse = orv::VersionComparison::compare(outcome.fileName(), outcome.version());
    ORV_FUZZ_CHECK(order.has_value() == reverse.has_value() && (!order || *order == -*reverse));
    return 0;
}
