/*
 * Checks how the text of a server reply becomes a version record. Most tests state the expected
 * record as changes to a fresh one and compare whole records, so a value that lands in a wrong
 * field fails as surely as a missing one. Integer fields are read leniently, but "Size" is strict,
 * and a bad one rejects the reply when "Flags" is 1. Failures give no record and, where the caller
 * passes a reason, say whether the offer or the whole reply was malformed.
 */
#include "updater/versioncheck/VersionReplyParser.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using orv::VersionInfo;
using orv::VersionReplyParser;

struct Case {
    const char* reply;
    std::function<void(VersionInfo&)> expect;  // applied to a fresh record
};

// Builds the expected record by applying the case to a fresh one, so fields the case doesn't
// mention must keep their initial values.
void expectParsesTo(const Case& c) {
    VersionInfo expected;
    c.expect(expected);
    const auto parsed = VersionReplyParser::parseStringValue(std::string(c.reply));
    // Stops before the dereference below. A fatal assertion returns from this helper only, so a
    // caller's loop still goes on to its next case.
    ASSERT_TRUE(parsed.has_value()) << c.reply;
    EXPECT_EQ(*parsed, expected) << c.reply;
    // The parser fills reply fields only; the outcome decides these two.
    EXPECT_FALSE(parsed->isConnectionError()) << c.reply;
    EXPECT_FALSE(parsed->hasNewVersion()) << c.reply;
}

// "Size" arrives as text and still becomes the number 31457280, while the unknown key "Extra"
// leaves no trace in the record.
TEST(VersionReplyParser, WorkedExample) {
    expectParsesTo({R"({"ErrCode": 0, "Flags": 1, "NewVer": "2.2.1700.400", "Size": "31457280",
                     "InstallType": 1, "DownloadUrl": "http://dl.example/p.dmg",
                     "Desp": "http://www.example/notes", "Extra": "x"})",
                    [](VersionInfo& r) {
                        r.setFlag(1);
                        r.setVersion("2.2.1700.400");
                        r.setSize(31457280);
                        r.setInstallType(1);
                        r.setVersionURL("http://dl.example/p.dmg");
                        r.setDescription("http://www.example/notes");
                    }});
}

TEST(VersionReplyParser, EachKeyReachesItsField) {
    // In the raw string the two "\/" stay as written, so it is the JSON parser that must turn them
    // into plain slashes.
    const Case cases[] = {
        {R"({"Hash": "ab12"})", [](VersionInfo& r) { r.setHash("ab12"); }},
        {R"({"CSoftID": 2})", [](VersionInfo& r) { r.setSoftID(2); }},
        {R"({"Desp": "http:\/\/d"})", [](VersionInfo& r) { r.setDescription("http://d"); }},
        {R"({"ErrCode": -3})", [](VersionInfo& r) { r.setErrCode(-3); }},
        {R"({"Sign": "sig"})", [](VersionInfo& r) { r.setSign("sig"); }},
        {R"({"DownloadUrl": "u"})", [](VersionInfo& r) { r.setVersionURL("u"); }},
        {R"({"InstallType": 4})", [](VersionInfo& r) { r.setInstallType(4); }},
        {R"({"NewVer": "9.9"})", [](VersionInfo& r) { r.setVersion("9.9"); }},
        {R"({"Flags": 5})", [](VersionInfo& r) { r.setFlag(5); }},
        {R"({"File": "p.dmg"})", [](VersionInfo& r) { r.setFileName("p.dmg"); }},
        {R"({"Size": 7})", [](VersionInfo& r) { r.setSize(7); }},
    };
    for (const Case& c : cases) {
        expectParsesTo(c);
    }
}

TEST(VersionReplyParser, TextConversion) {
    const Case cases[] = {
        {R"({"NewVer": 3})", [](VersionInfo& r) { r.setVersion("3"); }},
        {R"({"NewVer": true})", [](VersionInfo& r) { r.setVersion("true"); }},
        {R"({"NewVer": "a\"b\\c\u00e9"})", [](VersionInfo& r) { r.setVersion("a\"b\\c\xc3\xa9"); }},
        {R"({"NewVer": ""})", [](VersionInfo&) {}},
        {R"({"Hash": [1, 2]})", [](VersionInfo& r) { r.setHash("[ 1, 2 ]"); }},
        {R"({"Sign": {"a": 1}})", [](VersionInfo& r) { r.setSign("{ \"a\": 1 }"); }},
        // Non-ASCII text reaches the record unchanged.
        {"{\"Desp\": \"\xe7\x89\x88\xe6\x9c\xac \xf0\x9f\x98\x80\"}",
         [](VersionInfo& r) { r.setDescription("\xe7\x89\x88\xe6\x9c\xac \xf0\x9f\x98\x80"); }},
    };
    for (const Case& c : cases) {
        expectParsesTo(c);
    }
}

TEST(VersionReplyParser, IntegerConversion) {
    struct IntCase {
        const char* value;
        std::int32_t flag;
    };
    // Fractions are cut toward zero, so -1.7 gives -1. Text is read as optional spaces, a sign and
    // digits up to the first other character, so "  -12abc" gives -12, and text without leading
    // digits gives 0. The lowest value is written as a subtraction because 2147483648 does not fit
    // a 32-bit int.
    const IntCase cases[] = {
        {"1", 1},
        {"\"1\"", 1},
        {"1.7", 1},
        {"-1.7", -1},
        {"true", 1},
        {"false", 0},
        {"\"  -12abc\"", -12},
        {"\"+4\"", 4},
        {"\"yes\"", 0},
        {"\"\"", 0},
        {"[1]", 0},
        {"{\"a\": 1}", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"NaN", 0},
    };
    for (const IntCase& c : cases) {
        // The value is pasted in unquoted, so each case carries its own quotes and can hold NaN,
        // which standard JSON does not have.
        const std::string reply = std::string("{\"Flags\": ") + c.value + "}";
        const auto parsed = VersionReplyParser::parseStringValue(reply);
        ASSERT_TRUE(parsed.has_value()) << reply;
        EXPECT_EQ(parsed->flag(), c.flag) << reply;
    }
}

// "Size" is read exactly, as a JSON integer or a text of decimal digits, up to 2^63 - 1.
TEST(VersionReplyParser, SizeIsReadExactlyUpTo63Bits) {
    struct SizeCase {
        const char* value;
        std::uint64_t size;
    };
    // The values straddle the 31-bit and 32-bit limits, where a narrower integer type would wrap
    // or clamp. The last one has far more than 19 digits but the value 2^63 - 1, so the limit must
    // be applied to the value and not to the length of the text.
    const SizeCase cases[] = {
        {"\"31457280\"", 31457280u},
        {"31457280", 31457280u},
        {"0", 0u},
        {"\"0\"", 0u},
        {"\"007\"", 7u},
        {"-0", 0u},
        {"2147483647", 2147483647u},
        {"2147483648", 2147483648u},
        {"\"3221225472\"", 3221225472u},
        {"3221225472", 3221225472u},
        {"4294967296", 4294967296u},
        {"9223372036854775807", 9223372036854775807u},
        {"\"9223372036854775807\"", 9223372036854775807u},
        {"\"00000000000000000000009223372036854775807\"", 9223372036854775807u},
    };
    for (const SizeCase& c : cases) {
        for (const char* flags : {"0", "1"}) {
            const std::string reply =
                std::string("{\"Flags\": ") + flags + ", \"Size\": " + c.value + "}";
            // Starts out set to a failure, so the check below proves that a successful parse
            // clears the reason.
            orv::FailureReason reason = orv::FailureReason::TimedOut;
            const auto parsed = VersionReplyParser::parseStringValue(reply, &reason);
            ASSERT_TRUE(parsed.has_value()) << reply;
            EXPECT_EQ(parsed->size(), c.size) << reply;
            EXPECT_FALSE(reason) << reply;
        }
    }
}

// Anything else is no size: an offer carrying one is malformed (a failed check); a reply that
// offers nothing keeps the size 0.
TEST(VersionReplyParser, AnOfferWhoseSizeIsNoSizeIsMalformed) {
    // 9223372036854775808 is 2^63, one past the largest size. 5.0 and 1e3 are whole numbers in
    // value but not written as JSON integers. "+4" and "12abc" would give 4 and 12 under the
    // lenient rule for "Flags", but are refused here, and the text "-0" is refused although the
    // number -0 is read as 0.
    const char* const cases[] = {
        "-1",
        "\"-1\"",
        "\"-2\"",
        "-2147483648",
        "-9223372036854775808",
        "9223372036854775808",
        "\"9223372036854775808\"",
        "18446744073709551615",
        "\"18446744073709551615\"",
        "18446744073709551616",
        "99999999999999999999999",
        "\"99999999999999999999999\"",
        "1.5",
        "\"1.5\"",
        "5.0",
        "1e3",
        "\"1e3\"",
        "NaN",
        "Infinity",
        "\"+4\"",
        "\"-0\"",
        "\" 5\"",
        "\"5 \"",
        "\"0x10\"",
        "\"12abc\"",
        "\"\"",
        "\"yes\"",
        "true",
        "false",
        "[1]",
        "{\"a\": 1}",
    };
    for (const char* value : cases) {
        const std::string offer = std::string("{\"Flags\": 1, \"Size\": ") + value + "}";
        orv::FailureReason reason;
        EXPECT_FALSE(VersionReplyParser::parseStringValue(offer, &reason).has_value()) << offer;
        EXPECT_EQ(reason, orv::FailureReason::MalformedOffer) << offer;

        const std::string noOffer = std::string("{\"Flags\": 0, \"Size\": ") + value + "}";
        // The reason still holds MalformedOffer from the call above, so it must be cleared for the
        // last check to pass.
        const auto parsed = VersionReplyParser::parseStringValue(noOffer, &reason);
        ASSERT_TRUE(parsed.has_value()) << noOffer;
        EXPECT_EQ(parsed->size(), 0u) << noOffer;
        EXPECT_FALSE(reason) << noOffer;
    }
    // The last of duplicate members counts, before or after "Flags"; null is no member.
    orv::FailureReason reason;
    // The valid 5 comes first and "Flags" stands between the two sizes, so the size can't be
    // judged until the whole object has been read.
    EXPECT_FALSE(
        VersionReplyParser::parseStringValue(R"({"Size": 5, "Flags": 1, "Size": -1})", &reason));
    EXPECT_EQ(reason, orv::FailureReason::MalformedOffer);
    const auto last =
        VersionReplyParser::parseStringValue(R"({"Size": -1, "Flags": 1, "Size": 5})");
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->size(), 5u);
    // An offer without a usable "Size" member is accepted; only a size that is present and
    // unreadable makes it malformed.
    EXPECT_TRUE(VersionReplyParser::parseStringValue(R"({"Flags": 1, "Size": null})"));
    // Text that is no JSON object says so.
    EXPECT_FALSE(VersionReplyParser::parseStringValue(std::string("[]"), &reason));
    // The two calls before passed no reason, so this also shows MalformedOffer being overwritten.
    EXPECT_EQ(reason, orv::FailureReason::MalformedReply);
}

TEST(VersionReplyParser, KeysAndDuplicates) {
    // Keys match exactly, so another case or a leading space makes an unknown key, and members of
    // a nested object are not looked at. A null that comes last also cancels an earlier value: "1"
    // followed by null leaves the version empty.
    const Case cases[] = {
        {"{}", [](VersionInfo&) {}},
        {R"({"flags": 1, "newver": "2", "FLAGS": 1, " Flags": 1})", [](VersionInfo&) {}},
        {R"({"NewVer": "1.0", "NewVer": "2.0"})", [](VersionInfo& r) { r.setVersion("2.0"); }},
        {R"({"Size": "5", "Flags": 1, "Size": "6"})",
         [](VersionInfo& r) {
             r.setSize(6);
             r.setFlag(1);
         }},
        // A member whose value is null keeps the field's initial value.
        {R"({"NewVer": null, "Flags": null, "Size": null, "Hash": "h"})",
         [](VersionInfo& r) { r.setHash("h"); }},
        {R"({"NewVer": "1", "NewVer": null})", [](VersionInfo&) {}},
        {R"({"Outer": {"Flags": 1, "NewVer": "x"}})", [](VersionInfo&) {}},
    };
    for (const Case& c : cases) {
        expectParsesTo(c);
    }
}

TEST(VersionReplyParser, GivesNothingForTextThatIsNoJsonObject) {
    // Covers empty and cut-off text, valid JSON whose top level is not an object, and an object
    // behind a UTF-8 byte order mark, which is not skipped.
    const char* cases[] = {
        "",
        "   ",
        "{",
        "{\"Flags\": 1",
        "not json",
        "{\"Flags\": }",
        "[]",
        "[{\"Flags\": 1}]",
        "\"text\"",
        "42",
        "true",
        "false",
        "null",
        "{'a'",
        "\xef\xbb\xbf{}",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(VersionReplyParser::parseStringValue(std::string(text)).has_value())
            << '"' << text << '"';
    }
    // No reply text at all is accepted as an argument and gives nothing, as the empty text does.
    EXPECT_FALSE(VersionReplyParser::parseStringValue(std::nullopt).has_value());
}

TEST(VersionReplyParser, DeeplyNestedReplyFailsCleanly) {
    // The brackets balance, so the depth of 100000 is what must make the parse fail. A parser that
    // recursed without a limit could exhaust the stack here instead of returning.
    const std::string deep =
        "{\"Flags\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(VersionReplyParser::parseStringValue(deep).has_value());
}

}  // namespace
