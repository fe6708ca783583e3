#include "updater/text/Utf8Validator.h"

#include <gtest/gtest.h>

namespace {

using orv::Utf8Validator;

TEST(Utf8Validator, AcceptsWellFormedText) {
    const std::string cases[] = {
        "",
        "plain ASCII {}",
        std::string("nul\0inside", 10),
        "\xc2\x80",          // U+0080, smallest two-byte
        "\xdf\xbf",          // U+07FF
        "\xe0\xa0\x80",      // U+0800, smallest three-byte
        "\xed\x9f\xbf",      // U+D7FF, below the surrogates
        "\xee\x80\x80",      // U+E000, above the surrogates
        "\xef\xbf\xbf",      // U+FFFF
        "\xf0\x90\x80\x80",  // U+10000
        "\xf4\x8f\xbf\xbf",  // U+10FFFF, the largest
        "\xe7\x89\x88 \xf0\x9f\x98\x80",
    };
    for (const std::string& text : cases) {
        EXPECT_TRUE(Utf8Validator::isValid(text)) << testing::PrintToString(text);
    }
}

TEST(Utf8Validator, RejectsMalformedBytes) {
    const std::string cases[] = {
        "\x80",  // lone continuation byte
        "\xbf",
        "\xc0\x80",          // overlong NUL
        "\xc1\xbf",          // overlong
        "\xe0\x9f\xbf",      // overlong three-byte
        "\xf0\x8f\xbf\xbf",  // overlong four-byte
        "\xed\xa0\x80",      // surrogate U+D800
        "\xed\xbf\xbf",      // surrogate U+DFFF
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "\xf5\x80\x80\x80",
        "\xff",
        "\xfe",
        "\xc3",  // cut at the end
        "\xe7\x89",
        "\xf0\x9f\x98",
        "\xc3\x28",  // bad continuation
        "\xe7\x28\x88",
        "\xf0\x9f\x28\x80",
        "ok\xc3",
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(Utf8Validator::isValid(text)) << testing::PrintToString(text);
    }
}

}  // namespace
