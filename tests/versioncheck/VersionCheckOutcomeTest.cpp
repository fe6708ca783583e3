/*
 * Covers how VersionCheckOutcome::record turns one HTTP exchange into a VersionInfo. It is given
 * the transport error flag, whether a response exists, the status and the body. The first test
 * feeds it exchanges that must be refused, the other two feed it replies that must be accepted.
 * The failure reason is passed by pointer, and the first two tests preset it to show whether
 * record replaced, kept or cleared it.
 */
#include "updater/versioncheck/VersionCheckOutcome.h"

#include <gtest/gtest.h>

namespace {

using orv::FailureReason;
using orv::VersionCheckOutcome;
using orv::VersionInfo;

TEST(VersionCheckOutcome, FailuresHoldNothingOfTheReply) {
    struct Case {
        const char* name;
        bool error;
        bool hasResponse;
        long status;
        std::string body;
        FailureReason reason;
    };
    const std::string good = R"({"Flags": 1, "NewVer": "2.2"})";
    const FailureReason malformed = FailureReason::MalformedReply;
    const FailureReason notUtf8 = FailureReason::NotUtf8;
    // The first six rows carry a body that is acceptable with status 200, so only the error flag,
    // the missing response or the status can cause the failure. 2^63 is one more than the largest
    // signed 64-bit value.
    const Case cases[] = {
        {"transport error", true, true, 200, good, FailureReason::TimedOut},
        {"no response", false, false, 200, good, FailureReason::NoResponse},
        {"status 404 with JSON", false, true, 404, good, FailureReason::httpStatus(404)},
        {"status 500", false, true, 500, good, FailureReason::httpStatus(500)},
        {"status 204", false, true, 204, good, FailureReason::httpStatus(204)},
        {"status 0", false, true, 0, good, FailureReason::httpStatus(0)},
        {"empty body", false, true, 200, "", malformed},
        {"not JSON", false, true, 200, "<html>hello</html>", malformed},
        {"truncated JSON", false, true, 200, R"({"Flags": 1, "NewVer": "2.)", malformed},
        {"array", false, true, 200, "[1, 2]", malformed},
        {"string", false, true, 200, "\"x\"", malformed},
        {"number", false, true, 200, "1", malformed},
        {"null", false, true, 200, "null", malformed},
        {"offer of a negative size", false, true, 200, R"({"Flags": 1, "Size": -1})",
         FailureReason::MalformedOffer},
        {"offer of 2^63 bytes", false, true, 200, R"({"Flags": 1, "Size": "9223372036854775808"})",
         FailureReason::MalformedOffer},
        {"invalid UTF-8 byte", false, true, 200, "{\"NewVer\": \"\xff\", \"Flags\": 1}", notUtf8},
        {"overlong UTF-8", false, true, 200, "{\"NewVer\": \"\xc0\xaf\", \"Flags\": 1}", notUtf8},
        {"UTF-16 surrogate", false, true, 200, "{\"NewVer\": \"\xed\xa0\x80\", \"Flags\": 1}",
         notUtf8},
        {"cut UTF-8 sequence", false, true, 200, "{\"Flags\": 1, \"NewVer\": \"\xe7\x89\"}",
         notUtf8},
    };
    // The expected value has only the connection error set, so a flag or version taken from a
    // refused body, such as 2.2 in the 404 row, would break the equality.
    VersionInfo failure;
    failure.setIsConnectionError(true);
    for (const Case& c : cases) {
        // A transport error keeps the reason the transport gave.
        FailureReason reason = FailureReason::TimedOut;
        EXPECT_EQ(VersionCheckOutcome::record(c.error, c.hasResponse, c.status, c.body, &reason),
                  failure)
            << c.name;
        // Outside the transport error row the expected reason differs from the preset TimedOut, so
        // record must overwrite it.
        EXPECT_EQ(reason, c.reason) << c.name;
    }
}

TEST(VersionCheckOutcome, NewVersionFollowsFlagsAlone) {
    struct Case {
        const char* body;
        bool hasNewVersion;
        std::int32_t flag;
    };
    // The number is read leniently: "1" and true give 1, 1.7 loses its fraction, and "yes" gives
    // 0. The key is matched by case, and a missing one counts as 0. Only the value 1 announces a
    // version; 2 is kept as the flag but does not.
    const Case cases[] = {
        {R"({"Flags": 1})", true, 1},
        {R"({"Flags": "1"})", true, 1},
        {R"({"Flags": 1.7})", true, 1},
        {R"({"Flags": true})", true, 1},
        {R"({"Flags": 1, "ErrCode": 5})", true, 1},
        {R"({"Flags": 2})", false, 2},
        {R"({"Flags": 0})", false, 0},
        {R"({"Flags": "yes"})", false, 0},
        {R"({"flags": 1})", false, 0},
        {R"({"NewVer": "2.2"})", false, 0},
        {"{}", false, 0},
    };
    for (const Case& c : cases) {
        FailureReason reason = FailureReason::TimedOut;
        const VersionInfo r = VersionCheckOutcome::record(false, true, 200, c.body, &reason);
        // The reason started as TimedOut, so it tests false only if record clears it on success.
        EXPECT_FALSE(reason) << c.body;
        EXPECT_FALSE(r.isConnectionError()) << c.body;
        EXPECT_EQ(r.hasNewVersion(), c.hasNewVersion) << c.body;
        EXPECT_EQ(r.flag(), c.flag) << c.body;
    }
}

TEST(VersionCheckOutcome, SuccessKeepsTheParsedFields) {
    // A nonzero ErrCode does not make the reply a failure; it is stored beside the other fields.
    const VersionInfo r = VersionCheckOutcome::record(
        false, true, 200,
        "{\"ErrCode\": 7, \"Flags\": 1, \"NewVer\": \"2.2\", \"Desp\": \"\xe6\x96\xb0\"}");
    VersionInfo expected;
    expected.setErrCode(7);
    expected.setFlag(1);
    expected.setVersion("2.2");
    expected.setDescription("\xe6\x96\xb0");
    expected.setHasNewVersion(true);
    EXPECT_EQ(r, expected);
}

}  // namespace
