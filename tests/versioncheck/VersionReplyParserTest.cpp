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

void expectParsesTo(const Case& c) {
    VersionInfo expected;
    c.expect(expected);
    const auto parsed = VersionReplyParser::parseStringValue(std::string(c.reply));
    ASSERT_TRUE(parsed.has_value()) << c.reply;
    EXPECT_EQ(*parsed, expected) << c.reply;
    // The parser fills reply fields only; the outcome decides these two.
    EXPECT_FALSE(parsed->isConnectionError()) << c.reply;
    EXPECT_FALSE(parsed->hasNewVersion()) << c.reply;
}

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
        const std::string reply = std::string("{\"Flags\": ") + c.value + "}";
        const auto parsed = VersionReplyParser::parseStringValue(reply);
        ASSERT_TRUE(parsed.has_value()) << reply;
        EXPECT_EQ(parsed->flag(), c.flag) << reply;
    }
}

TEST(VersionReplyParser, SizeIsWidenedWithItsSign) {
    struct SizeCase {
        const char* value;
        std::uint64_t size;
    };
    const SizeCase cases[] = {
        {"\"31457280\"", 31457280u},
        {"-1", 0xFFFFFFFFFFFFFFFFull},
        {"\"-2\"", 0xFFFFFFFFFFFFFFFEull},
        {"2147483647", 2147483647u},
        {"0", 0u},
    };
    for (const SizeCase& c : cases) {
        const std::string reply = std::string("{\"Size\": ") + c.value + "}";
        const auto parsed = VersionReplyParser::parseStringValue(reply);
        ASSERT_TRUE(parsed.has_value()) << reply;
        EXPECT_EQ(parsed->size(), c.size) << reply;
    }
}

TEST(VersionReplyParser, KeysAndDuplicates) {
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
    EXPECT_FALSE(VersionReplyParser::parseStringValue(std::nullopt).has_value());
}

TEST(VersionReplyParser, DeeplyNestedReplyFailsCleanly) {
    const std::string deep =
        "{\"Flags\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(VersionReplyParser::parseStringValue(deep).has_value());
}

}  // namespace
