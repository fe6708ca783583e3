/*
 * Compares escape() and unescape() with tables of expected results, then runs bytes through both
 * in turn to show that the second undoes the first.
 */
#include "updater/text/UrlPercentEscaper.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlPercentEscaper, EscapesOnlyBytesThatCannotStandInAUrl) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"https://update.example", "https://update.example"},
        {"http://127.0.0.1:8080/a?b=c&d=e#f", "http://127.0.0.1:8080/a?b=c&d=e#f"},
        {"http://h/a%20b", "http://h/a%20b"},
        {"http://h/a b", "http://h/a%20b"},
        {"http://h/\xc3\xa9", "http://h/%C3%A9"},
        {"http://h/\"<>\\^`{|}", "http://h/%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"http://h/\r\n\x7f", "http://h/%0D%0A%7F"},
        {"http://h/~-._!$'()*+,;=:@[]", "http://h/~-._!$'()*+,;=:@[]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orv::UrlPercentEscaper::escape(c.in), c.out) << c.in;
    }
}

TEST(UrlPercentEscaper, UnescapesWellFormedEscapesAndKeepsTheRest) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The input is read once and results are not unescaped again, so "%2541" becomes "%41" and not
    // "A". In "%%41" the first "%" starts no escape and stays, and reading goes on at the second.
    const Case cases[] = {
        {"a%20b", "a b"}, {"%c3%A9", "\xc3\xa9"}, {"%00x", std::string("\0x", 2)},
        {"100%", "100%"}, {"%4", "%4"},           {"%zz%41", "%zzA"},
        {"%%41", "%A"},   {"%2541", "%41"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orv::UrlPercentEscaper::unescape(c.in), c.out) << c.in;
    }
}

TEST(UrlPercentEscaper, UnescapeUndoesEscape) {
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        // escape() passes "%" through, so text holding an escape cannot be restored: "%20" stays
        // "%20" and then unescapes to a blank.
        if (byte != '%') {
            everyByte += char(byte);
        }
    }
    EXPECT_EQ(orv::UrlPercentEscaper::unescape(orv::UrlPercentEscaper::escape(everyByte)),
              everyByte);
}

}  // namespace
