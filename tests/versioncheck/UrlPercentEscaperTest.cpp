#include "updater/versioncheck/UrlPercentEscaper.h"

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

}  // namespace
