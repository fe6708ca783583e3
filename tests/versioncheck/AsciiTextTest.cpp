#include "updater/text/AsciiText.h"

#include <gtest/gtest.h>

namespace {

using orv::AsciiText;

TEST(AsciiText, LowersAsciiLettersOnly) {
    EXPECT_EQ(AsciiText::lower("Content-Disposition"), "content-disposition");
    EXPECT_EQ(AsciiText::lower("\xC9Z@[`{"), "\xC9z@[`{");
}

TEST(AsciiText, TrimsOnlyTheGivenBlanksAtBothEnds) {
    struct Case {
        std::string in;
        std::string blanks;
        std::string out;
    };
    const Case cases[] = {
        {" \tname \t", " \t", "name"},     {" a b ", " ", "a b"}, {"value\r\n", " \t", "value\r\n"},
        {"value\r\n", " \t\r\n", "value"}, {" \t ", " \t", ""},   {"", " ", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AsciiText::trim(c.in, c.blanks), c.out) << testing::PrintToString(c.in);
    }
}

}  // namespace
