#include "plugin/OriginParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "plugin/AllowedOrigins.h"

namespace orv {
namespace {

struct OriginCase {
    const char* href;
    std::optional<std::string> origin;
};

void PrintTo(const OriginCase& c, std::ostream* out) {
    *out << c.href;
}

class OriginOfTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(OriginOfTest, FormsTheOriginOrRefuses) {
    const OriginCase& c = GetParam();
    EXPECT_EQ(OriginParser::originOf(c.href), c.origin) << c.href;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, OriginOfTest,
    ::testing::Values(
        // Plain pages: path, query and fragment are not part of the origin.
        OriginCase{"https://orvbrowser.example/", "https://orvbrowser.example"},
        OriginCase{"https://orvbrowser.example", "https://orvbrowser.example"},
        OriginCase{"https://orvbrowser.example?a=b", "https://orvbrowser.example"},
        OriginCase{"https://orvbrowser.example#x@evil.test", "https://orvbrowser.example"},
        OriginCase{"https://orvbrowser.example/a@evil.test", "https://orvbrowser.example"},
        // Letter case of scheme and host is folded; the path's is irrelevant.
        OriginCase{"HTTPS://OrvBrowser.EXAMPLE/Login", "https://orvbrowser.example"},
        // Ports: kept when stated, even the default one; leading zeros dropped.
        OriginCase{"https://orvbrowser.example:8443/", "https://orvbrowser.example:8443"},
        OriginCase{"https://orvbrowser.example:443/", "https://orvbrowser.example:443"},
        OriginCase{"http://orvbrowser.example:0080/", "http://orvbrowser.example:80"},
        OriginCase{"https://orvbrowser.example:65535/", "https://orvbrowser.example:65535"},
        OriginCase{"https://orvbrowser.example:65536/", std::nullopt},
        OriginCase{"https://orvbrowser.example:/", std::nullopt},
        OriginCase{"https://orvbrowser.example:44a/", std::nullopt},
        OriginCase{"https://orvbrowser.example:-1/", std::nullopt},
        OriginCase{"https://orvbrowser.example:443:443/", std::nullopt},
        // User information is dropped; the host is what follows the last "@".
        OriginCase{"https://user:pw@orvbrowser.example/", "https://orvbrowser.example"},
        OriginCase{"https://orvbrowser.example@evil.test/", "https://evil.test"},
        OriginCase{"https://orvbrowser.example:443@evil.test/", "https://evil.test"},
        OriginCase{"https://a@b@orvbrowser.example/", std::nullopt},
        OriginCase{"https://us%20er@orvbrowser.example/", "https://orvbrowser.example"},
        OriginCase{"https://us%2@orvbrowser.example/", std::nullopt},
        // Backslashes and other characters that browsers read differently are refused.
        OriginCase{"https://evil.test\\@orvbrowser.example/", std::nullopt},
        OriginCase{"https://orvbrowser.example\\.evil.test/", std::nullopt},
        OriginCase{"https://orvbrowser.example%2eevil.test/", std::nullopt},
        OriginCase{"https://orvbrowser .example/", std::nullopt},
        OriginCase{"https://orvbrowser.example\t/", std::nullopt},
        OriginCase{"https://\xc3\xb6rvbrowser.example/", std::nullopt},
        // Look-alike hosts keep their own origin.
        OriginCase{"https://orvbrowser.example.evil.test/", "https://orvbrowser.example.evil.test"},
        OriginCase{"https://evilorvbrowser.example/", "https://evilorvbrowser.example"},
        OriginCase{"https://orvbrowser.example./", "https://orvbrowser.example."},
        // IPv6 literals, in canonical form whatever the page wrote: lower case, no leading
        // zeros, the longest run of zero groups (the first of equal ones, never a single one)
        // as "::", no dotted part.
        OriginCase{"http://[::1]:8080/", "http://[::1]:8080"},
        OriginCase{"http://[2001:DB8::A]/", "http://[2001:db8::a]"},
        OriginCase{"http://[0:0:0:0:0:0:0:1]/", "http://[::1]"},
        OriginCase{"http://[2001:0db8:0000::0001]/", "http://[2001:db8::1]"},
        OriginCase{"http://[2001:db8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]"},
        OriginCase{"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]"},
        OriginCase{"http://[2001:db8:0:1:1:1:1:1]/", "http://[2001:db8:0:1:1:1:1:1]"},
        OriginCase{"http://[1::]/", "http://[1::]"}, OriginCase{"http://[::]/", "http://[::]"},
        OriginCase{"http://user@[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]"},
        OriginCase{"http://[::1.2.3.4]/", "http://[::102:304]"},
        OriginCase{"http://[::1/", std::nullopt},
        OriginCase{"http://[not:an:address]/", std::nullopt},
        OriginCase{"http://[::1]x/", std::nullopt}, OriginCase{"http://[]/", std::nullopt},
        OriginCase{"http://[fe80::1%25eth0]/", std::nullopt},
        // No "://", no scheme or no host.
        OriginCase{"orvbrowser.example/login", std::nullopt},
        OriginCase{"about:blank", std::nullopt},
        OriginCase{"javascript://orvbrowser.example/%0aalert(1)",
                   "javascript://orvbrowser.example"},
        OriginCase{"https:orvbrowser.example", std::nullopt},
        OriginCase{"//orvbrowser.example/", std::nullopt},
        OriginCase{"1https://orvbrowser.example/", std::nullopt},
        OriginCase{"ht tps://orvbrowser.example/", std::nullopt},
        OriginCase{"file:///etc/passwd", std::nullopt}, OriginCase{"https://", std::nullopt},
        OriginCase{"https://:443/", std::nullopt}, OriginCase{"https://user@/", std::nullopt},
        OriginCase{"", std::nullopt}));

TEST(OriginOfTest, AnEmbeddedNulEndsNothingAndRefuses) {
    const std::string href("https://orvbrowser.example\0.evil.test/", 38);
    EXPECT_EQ(OriginParser::originOf(href), std::nullopt);
}

struct DomainCase {
    const char* domain;
    const char* origin;
    bool isHost;
};

void PrintTo(const DomainCase& c, std::ostream* out) {
    *out << c.domain << " for " << c.origin;
}

class DocumentDomainTest : public ::testing::TestWithParam<DomainCase> {};

TEST_P(DocumentDomainTest, OnlyTheOriginsOwnHostCounts) {
    EXPECT_EQ(OriginParser::isHostOf(GetParam().domain, GetParam().origin), GetParam().isHost);
}

INSTANTIATE_TEST_SUITE_P(
    Domains, DocumentDomainTest,
    ::testing::Values(DomainCase{"www.orvbrowser.example", "https://www.orvbrowser.example", true},
                      DomainCase{"WWW.OrvBrowser.example", "https://www.orvbrowser.example", true},
                      DomainCase{"localhost", "http://localhost:8080", true},
                      DomainCase{"[::1]", "http://[::1]:8080", true},
                      DomainCase{"::1", "http://[::1]", true},
                      DomainCase{"orvbrowser.example", "https://www.orvbrowser.example", false},
                      DomainCase{"example", "https://orvbrowser.example", false},
                      DomainCase{"localhost:8080", "http://localhost:8080", false},
                      DomainCase{"", "https://orvbrowser.example", false},
                      DomainCase{"[::1", "http://[::1]", false},
                      DomainCase{"orvbrowser.example", "orvbrowser.example", false},
                      DomainCase{"", "http://[", false}));

TEST(AllowedOriginsTest, SplitsOnSemicolonsAndSkipsEmptyEntries) {
    const AllowedOrigins origins(";https://a.example;;http://[::1]:8080;");
    EXPECT_EQ(origins.entries(),
              (std::vector<std::string>{"https://a.example", "http://[::1]:8080"}));
    EXPECT_TRUE(origins.contains("https://a.example"));
    EXPECT_TRUE(origins.contains("http://[::1]:8080"));
    EXPECT_FALSE(origins.contains(""));
    EXPECT_FALSE(origins.contains("https://a.example:443"));
    EXPECT_FALSE(origins.contains("https://A.example"));
}

TEST(AllowedOriginsTest, AnEmptyListAllowsNoPage) {
    const AllowedOrigins origins("");
    EXPECT_TRUE(origins.entries().empty());
    EXPECT_FALSE(origins.contains(""));
    EXPECT_FALSE(origins.contains("https://orvbrowser.example"));
}

// The whole decision as the scriptable object makes it: parse, then look up.
struct DecisionCase {
    const char* href;
    bool allowed;
};

void PrintTo(const DecisionCase& c, std::ostream* out) {
    *out << c.href;
}

class AllowDecisionTest : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(AllowDecisionTest, OnlyListedOriginsPass) {
    const AllowedOrigins origins("https://orvbrowser.example;http://localhost:8080");
    const auto origin = OriginParser::originOf(GetParam().href);
    EXPECT_EQ(origin && origins.contains(*origin), GetParam().allowed) << GetParam().href;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, AllowDecisionTest,
    ::testing::Values(DecisionCase{"https://orvbrowser.example/login", true},
                      DecisionCase{"HTTPS://ORVBROWSER.EXAMPLE/", true},
                      DecisionCase{"https://someone@orvbrowser.example/", true},
                      DecisionCase{"http://localhost:8080/x", true},
                      DecisionCase{"http://localhost/x", false},
                      DecisionCase{"http://localhost:8081/x", false},
                      DecisionCase{"http://orvbrowser.example/", false},
                      DecisionCase{"https://orvbrowser.example:443/", false},
                      DecisionCase{"https://orvbrowser.example.evil.test/", false},
                      DecisionCase{"https://orvbrowser.example@evil.test/", false},
                      DecisionCase{"https://www.orvbrowser.example/", false},
                      DecisionCase{"orvbrowser.example", false}));

}  // namespace
}  // namespace orv
