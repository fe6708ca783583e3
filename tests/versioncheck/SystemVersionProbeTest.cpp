/*
 * Checks how a system version becomes one number, major * 10000 + minor * 100 + patch, and where
 * its parts come from. SystemVersionProbe asks a Gestalt for them one selector at a time;
 * FakeGestalt scripts the answers and records the questions, so the tests fix the order of the
 * queries as well as the result. UnameGestalt answers the same selectors from a kernel release
 * string and is tested directly, then on the running system.
 */
#include "updater/versioncheck/SystemVersionProbe.h"
#include "updater/versioncheck/UnameGestalt.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace {

using orv::Gestalt;
using orv::SystemVersionProbe;

// Answers each selector with a configured (status, value) and remembers the questions.
class FakeGestalt : public Gestalt {
  public:
    struct Answer {
        std::int32_t status;
        std::int32_t value;
    };
    std::map<std::uint32_t, Answer> answers;
    // Holds the selectors in the order asked, repeats included; mutable because query() is const.
    mutable std::vector<std::uint32_t> asked;

    // Records the selector before looking it up, so questions that fail are kept too. A selector
    // without an answer gives kUnknownSelector.
    std::int32_t query(std::uint32_t selector, std::int32_t& response) const override {
        asked.push_back(selector);
        const auto it = answers.find(selector);
        if (it == answers.end()) {
            return kUnknownSelector;
        }
        // On failure the response stays as the caller left it, so a configured value cannot slip
        // through beside a failing status.
        if (!failed(it->second.status)) {
            response = it->second.value;
        }
        return it->second.status;
    }
};

constexpr std::uint32_t kSys1 = Gestalt::kSystemMajor;
constexpr std::uint32_t kSys2 = Gestalt::kSystemMinor;
constexpr std::uint32_t kSys3 = Gestalt::kSystemPatch;
constexpr std::uint32_t kSysv = Gestalt::kSystemVersion;

TEST(SystemVersionProbe, SelectorsAreTheFourCharacterCodes) {
    // The four ASCII letters are packed with the first in the highest byte: 's' 0x73, 'y' 0x79,
    // 's' 0x73, '1' 0x31.
    EXPECT_EQ(kSys1, 0x73797331u);
    EXPECT_EQ(kSys2, 0x73797332u);
    EXPECT_EQ(kSys3, 0x73797333u);
    EXPECT_EQ(kSysv, 0x73797376u);
}

TEST(SystemVersionProbe, ComposesTheVersionNumber) {
    struct Case {
        const char* name;
        std::map<std::uint32_t, FakeGestalt::Answer> answers;
        std::int32_t number;
        std::vector<std::uint32_t> asked;
    };
    // With 10, 6 and 8 the sum is 100000 + 600 + 8 = 100608. Only a failing kSys1 leads to kSysv;
    // if a later part fails the result is 0, even when kSysv could have answered. In kSysv the
    // high byte is read as two decimal digits and each low nibble as a number: 0x1068 is 10, 6, 8,
    // while 0x10FF is 10, 15, 15 and gives 101515. A number too large for 32 bits also gives 0.
    const Case cases[] = {
        {"sys1-3",
         {{kSys1, {0, 10}}, {kSys2, {0, 6}}, {kSys3, {0, 8}}},
         100608,
         {kSys1, kSys2, kSys3}},
        {"sys1 fails, sysv 0x1068", {{kSysv, {0, 0x1068}}}, 100608, {kSys1, kSysv}},
        {"sys1 fails, sysv 0x1049", {{kSysv, {0, 0x1049}}}, 100409, {kSys1, kSysv}},
        {"sysv nibbles", {{kSys1, {-1, 0}}, {kSysv, {0, 0x10FF}}}, 101515, {kSys1, kSysv}},
        {"sys2 fails: no fallback",
         {{kSys1, {0, 10}}, {kSys3, {0, 8}}, {kSysv, {0, 0x1068}}},
         0,
         {kSys1, kSys2}},
        {"sys3 fails: no fallback",
         {{kSys1, {0, 10}}, {kSys2, {0, 6}}, {kSysv, {0, 0x1068}}},
         0,
         {kSys1, kSys2, kSys3}},
        {"everything fails", {}, 0, {kSys1, kSysv}},
        // Only the low 16 bits of a status tell a failure.
        {"status with high bits only succeeds",
         {{kSys1, {0x10000, 10}}, {kSys2, {0x7FFF0000, 6}}, {kSys3, {0, 8}}},
         100608,
         {kSys1, kSys2, kSys3}},
        {"status 0x10001 fails",
         {{kSys1, {0x10001, 10}}, {kSysv, {0, 0x1049}}},
         100409,
         {kSys1, kSysv}},
        {"Linux release 6.1.0",
         {{kSys1, {0, 6}}, {kSys2, {0, 1}}, {kSys3, {0, 0}}},
         60100,
         {kSys1, kSys2, kSys3}},
        {"too large to hold",
         {{kSys1, {0, 2147483647}}, {kSys2, {0, 0}}, {kSys3, {0, 0}}},
         0,
         {kSys1, kSys2, kSys3}},
    };
    for (const Case& c : cases) {
        // A new fake for each case, as asked would otherwise still hold the questions of the case
        // before.
        FakeGestalt gestalt;
        gestalt.answers = c.answers;
        EXPECT_EQ(SystemVersionProbe::currentSystemVersionNumber(gestalt), c.number) << c.name;
        EXPECT_EQ(gestalt.asked, c.asked) << c.name;
    }
}

TEST(UnameGestalt, AnswersFromTheKernelRelease) {
    struct Case {
        const char* release;
        // An empty value means that the query for this part must fail.
        std::optional<std::int32_t> major, minor, patch;
    };
    // Reading stops at the first part that is not a number, and the parts after it fail as well:
    // "6.x.3" gives 6 but no patch. Text behind a number does no harm, so "44-x" is 44. A major
    // number that does not fit 32 bits fails all three.
    const Case cases[] = {
        {"6.18.44-x", 6, 18, 44},
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.10.0", 5, 10, 0},
        {"6.18", 6, 18, std::nullopt},
        {"6.8-rc1", 6, 8, std::nullopt},
        {"6.x.3", 6, std::nullopt, std::nullopt},
        {"6..3", 6, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"linux", std::nullopt, std::nullopt, std::nullopt},
        {"99999999999.1.1", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const orv::UnameGestalt gestalt(c.release);
        const std::pair<std::uint32_t, std::optional<std::int32_t>> expected[] = {
            {kSys1, c.major}, {kSys2, c.minor}, {kSys3, c.patch}};
        for (const auto& [selector, value] : expected) {
            // No case expects -99, so a query that reports success without setting the response is
            // noticed.
            std::int32_t response = -99;
            const std::int32_t status = gestalt.query(selector, response);
            EXPECT_EQ(!Gestalt::failed(status), value.has_value()) << c.release << ' ' << selector;
            if (value) {
                EXPECT_EQ(response, *value) << c.release << ' ' << selector;
            }
        }
        std::int32_t response = 0;
        // The packed version is not offered for any release, so the probe's fallback finds nothing
        // here and a release without a readable major number ends as 0.
        EXPECT_TRUE(Gestalt::failed(gestalt.query(kSysv, response))) << c.release;
    }
}

TEST(UnameGestalt, RunningSystemGivesItsReleaseNumber) {
    const orv::UnameGestalt gestalt;
    std::int32_t major = 0;
    ASSERT_FALSE(Gestalt::failed(gestalt.query(kSys1, major)));
    EXPECT_GT(major, 0);
    // Needs minor and patch to be readable too, since a failure of either would give 0. The actual
    // numbers depend on the machine, hence the loose bounds.
    EXPECT_GT(SystemVersionProbe::currentSystemVersionNumber(), 0);
}

}  // namespace
