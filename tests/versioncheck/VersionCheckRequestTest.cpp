/*
 * Pins the exact text that VersionCheckRequest::text builds from a system number, an installed
 * version and a UIN. The tests compare whole strings, so spacing, key order and fixed values all
 * count. Only the version is tried with characters that need escaping.
 */
#include "updater/versioncheck/VersionCheckRequest.h"

#include <gtest/gtest.h>

namespace {

using orv::VersionCheckRequest;

// Pastes cver in unchanged, so callers pass it already escaped. The order here is system, UIN,
// version, while text takes the UIN last.
std::string expected(const std::string& cos, const std::string& uin, const std::string& cver) {
    return R"({ "COS": ")" + cos + R"(", "Cmd": 1, "CSoftID": 2, "COSLan": 2052, "UIN": ")" + uin +
           R"(", "CVer": ")" + cver +
           R"(", "GUID": "6602808224beecfa6185201182bedffd", "TriggerMode": 1 })";
}

TEST(VersionCheckRequest, WorkedExampleIs164Bytes) {
    const std::string text = VersionCheckRequest::text(100608, "2.1.1620.400", "20480512");
    EXPECT_EQ(text, expected("100608", "20480512", "2.1.1620.400"));
    // The three values take 6 + 8 + 12 = 26 bytes and the fixed text 138.
    EXPECT_EQ(text.size(), 164u);
}

TEST(VersionCheckRequest, UnknownSystemVersionIsSentAsZero) {
    EXPECT_EQ(VersionCheckRequest::text(0, "2.1", "12345678"), expected("0", "12345678", "2.1"));
}

TEST(VersionCheckRequest, InstalledVersionIsEscapedByteForByte) {
    struct Case {
        std::string version;
        std::string written;
    };
    const Case cases[] = {
        {"2.1/beta", R"(2.1\/beta)"},
        {"a\"b", R"(a\"b)"},
        {"a\\b", R"(a\\b)"},
        {"a\bb\tc\nd\re", R"(a\bb\tc\nd\re)"},
        {"x\x01y\x1fz", R"(x\u0001y\u001fz)"},
        {"a\fb", R"(a\u000cb)"},
        {"a\\fb\\\f", R"(a\\fb\\\u000c)"},  // an escaped backslash before 'f' stays
        {"\x0b\x7f", R"(\u000b)"
                     "\x7f"},                        // 0x7F is not a control byte here
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // non-ASCII bytes unchanged
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VersionCheckRequest::text(100608, c.version, "20480512"),
                  expected("100608", "20480512", c.written))
            << c.version;
    }
}

TEST(VersionCheckRequest, NegativeSystemNumberIsPrintedAsSigned) {
    EXPECT_EQ(VersionCheckRequest::text(-1, "1.0", "00000000"), expected("-1", "00000000", "1.0"));
}

}  // namespace
