/*
 * Checks which release-notes addresses may be opened and in what encoded form. openableUrl is run
 * over a table of addresses and must give either a URL or nothing, with http and https as the
 * accepted schemes. percentEscaped is tested on its own, because its choice of bytes to escape or
 * keep decides what the encoded address looks like.
 */
#include "updater/views/DetailLink.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orv {
namespace {

struct LinkCase {
    const char* address;  // UTF-8
    const char* opened;   // encoded address that is opened; nullptr: nothing is opened
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LinkCase. It makes a failing case show its address.
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << '"' << c.address << '"';
}

class DetailLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(DetailLinkTest, OpensOnlyWebAddressesPercentEscaped) {
    const LinkCase& c = GetParam();
    const auto url = DetailLink::openableUrl(QString::fromUtf8(c.address));
    if (c.opened == nullptr) {
        EXPECT_FALSE(url.has_value()) << c.address;
    } else {
        ASSERT_TRUE(url.has_value()) << c.address;
        // The encoded form is compared because a display form could hide whether a character was
        // escaped.
        EXPECT_EQ(url->toEncoded().toStdString(), c.opened);
    }
}

// An existing %20 stays as it is and does not become %2520, while the broken escape %zz is
// refused. A space inside the path is escaped, but one before the scheme is refused.
INSTANTIATE_TEST_SUITE_P(
    Addresses, DetailLinkTest,
    ::testing::Values(
        LinkCase{"https://orvbrowser.example/releases/2.2",
                 "https://orvbrowser.example/releases/2.2"},
        LinkCase{"http://orvbrowser.example/notes?v=2.2&l=en#top",
                 "http://orvbrowser.example/notes?v=2.2&l=en#top"},
        LinkCase{"https://orvbrowser.example/release notes",
                 "https://orvbrowser.example/release%20notes"},
        LinkCase{"https://orvbrowser.example/版本说明",
                 "https://orvbrowser.example/%E7%89%88%E6%9C%AC%E8%AF%B4%E6%98%8E"},
        LinkCase{"https://orvbrowser.example/a%20b", "https://orvbrowser.example/a%20b"},
        LinkCase{"https://orvbrowser.example/{x}|\"y\"",
                 "https://orvbrowser.example/%7Bx%7D%7C%22y%22"},
        LinkCase{"HTTPS://OrvBrowser.example/", "https://orvbrowser.example/"},
        LinkCase{"file:///etc/passwd", nullptr}, LinkCase{"javascript:alert(1)", nullptr},
        LinkCase{"ftp://orvbrowser.example/pkg", nullptr},
        LinkCase{"mailto:someone@orvbrowser.example", nullptr}, LinkCase{"/usr/bin/xterm", nullptr},
        LinkCase{"releases/2.2.html", nullptr}, LinkCase{"", nullptr},
        LinkCase{"https:///no-host", nullptr}, LinkCase{"https://orvbrowser.example/%zz", nullptr},
        LinkCase{" https://orvbrowser.example/", nullptr}));

TEST(DetailLinkEscapeTest, EscapesOnlyBytesThatMayNotStandInAnAddress) {
    EXPECT_EQ(DetailLink::percentEscaped(QStringLiteral("a b\tc")), QByteArray("a%20b%09c"));
    EXPECT_EQ(DetailLink::percentEscaped(QStringLiteral("<>\\^`")), QByteArray("%3C%3E%5C%5E%60"));
    // The percent sign is kept, so escapes already in an address survive.
    EXPECT_EQ(DetailLink::percentEscaped(QStringLiteral("%#?&=;:@!$'()*+,/~")),
              QByteArray("%#?&=;:@!$'()*+,/~"));
    // One character becomes two escapes, since its UTF-8 bytes C3 and A9 are escaped one by one.
    EXPECT_EQ(DetailLink::percentEscaped(QString::fromUtf8("é")), QByteArray("%C3%A9"));
}

}  // namespace
}  // namespace orv
