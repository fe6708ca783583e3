/*
 * Checks the record that carries the result of a version check: its initial values, its setters
 * and its copying. The setter test works from one table that pairs a setter with a predicate, then
 * applies each setter to a fresh record and runs the other predicates against it. That relies on
 * the initial values making every predicate false, which the first test pins field by field.
 */
#include "updater/versioncheck/VersionInfo.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using orv::VersionInfo;

TEST(VersionInfo, FreshRecordHasInitialValues) {
    const VersionInfo r;
    EXPECT_FALSE(r.hasNewVersion());
    EXPECT_FALSE(r.isConnectionError());
    EXPECT_EQ(r.version(), "");
    EXPECT_EQ(r.versionURL(), "");
    EXPECT_EQ(r.hash(), "");
    EXPECT_EQ(r.softID(), 0);
    EXPECT_EQ(r.description(), "");
    EXPECT_EQ(r.errCode(), 0);
    EXPECT_EQ(r.sign(), "");
    EXPECT_EQ(r.installType(), 0);
    EXPECT_EQ(r.flag(), 0);
    EXPECT_EQ(r.size(), 0u);
    EXPECT_EQ(r.fileName(), "");
}

// Every setter must reach its own field and no other one.
TEST(VersionInfo, EachSetterChangesOnlyItsField) {
    // Lambdas without captures convert to these plain function pointers, so an entry can't depend
    // on state outside the record it is given.
    struct Case {
        const char* name;
        void (*set)(VersionInfo&);
        bool (*check)(const VersionInfo&);
    };
    // A new field needs an entry here, with a value that differs from its initial one; otherwise
    // its predicate would already hold on a fresh record and the cross-check would fail.
    const Case cases[] = {
        {"hasNewVersion", [](VersionInfo& r) { r.setHasNewVersion(true); },
         [](const VersionInfo& r) { return r.hasNewVersion(); }},
        {"version", [](VersionInfo& r) { r.setVersion("2.2"); },
         [](const VersionInfo& r) { return r.version() == "2.2"; }},
        {"versionURL", [](VersionInfo& r) { r.setVersionURL("http://a/p"); },
         [](const VersionInfo& r) { return r.versionURL() == "http://a/p"; }},
        {"isConnectionError", [](VersionInfo& r) { r.setIsConnectionError(true); },
         [](const VersionInfo& r) { return r.isConnectionError(); }},
        {"hash", [](VersionInfo& r) { r.setHash("ab"); },
         [](const VersionInfo& r) { return r.hash() == "ab"; }},
        {"softID", [](VersionInfo& r) { r.setSoftID(-7); },
         [](const VersionInfo& r) { return r.softID() == -7; }},
        {"description", [](VersionInfo& r) { r.setDescription("http://d"); },
         [](const VersionInfo& r) { return r.description() == "http://d"; }},
        {"errCode", [](VersionInfo& r) { r.setErrCode(std::numeric_limits<std::int32_t>::min()); },
         [](const VersionInfo& r) {
             return r.errCode() == std::numeric_limits<std::int32_t>::min();
         }},
        {"sign", [](VersionInfo& r) { r.setSign("s"); },
         [](const VersionInfo& r) { return r.sign() == "s"; }},
        {"installType", [](VersionInfo& r) { r.setInstallType(3); },
         [](const VersionInfo& r) { return r.installType() == 3; }},
        {"flag", [](VersionInfo& r) { r.setFlag(1); },
         [](const VersionInfo& r) { return r.flag() == 1; }},
        {"size", [](VersionInfo& r) { r.setSize(0xFFFFFFFFFFFFFFFFull); },
         [](const VersionInfo& r) { return r.size() == 0xFFFFFFFFFFFFFFFFull; }},
        {"fileName", [](VersionInfo& r) { r.setFileName("p.dmg"); },
         [](const VersionInfo& r) { return r.fileName() == "p.dmg"; }},
    };
    for (const Case& c : cases) {
        VersionInfo r;
        c.set(r);
        EXPECT_TRUE(c.check(r)) << c.name;
        // Also proves that the comparison operator looks at this field; one left out of it would
        // leave the two records equal.
        EXPECT_NE(r, VersionInfo()) << c.name;
        for (const Case& other : cases) {
            // Converting one side to std::string compares the characters; two const char* would be
            // compared by address.
            if (std::string(other.name) != c.name) {
                EXPECT_FALSE(other.check(r)) << c.name << " also set " << other.name;
            }
        }
    }
}

TEST(VersionInfo, ReplacingATextWithItselfKeepsIt) {
    VersionInfo r;
    r.setVersion("2.1.1620.400");
    // If the getter's result refers to the record's own text, the setter must not clear that text
    // before it has read it.
    r.setVersion(r.version());
    EXPECT_EQ(r.version(), "2.1.1620.400");
    r.setHash("abc");
    // Here the argument is a separate string, so the record's storage is not involved.
    r.setHash(std::string(r.hash()));
    EXPECT_EQ(r.hash(), "abc");
}

TEST(VersionInfo, CopiesAreIndependent) {
    VersionInfo a;
    a.setVersion("1.0");
    a.setSize(42);
    VersionInfo b = a;
    b.setVersion("2.0");
    EXPECT_EQ(a.version(), "1.0");
    EXPECT_EQ(b.size(), 42u);
}

}  // namespace
