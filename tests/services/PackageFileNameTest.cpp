#include "updater/services/PackageFileName.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(PackageFileName, SafeKeepsOnlyAHarmlessBaseName) {
    struct Case {
        std::string suggested;
        std::string expected;
    };
    const Case cases[] = {
        {"OrvBrowser-2.2.dmg", "OrvBrowser-2.2.dmg"},
        {"../../etc/passwd", "passwd"},
        {"/absolute/path/pkg.dmg", "pkg.dmg"},
        {"..\\..\\windows\\pkg.dmg", "pkg.dmg"},
        {"dir/", "package"},
        {".", "package"},
        {"..", "package"},
        {"", "package"},
        {"...", "package"},
        {".bashrc", "bashrc"},
        {"  . hidden ", "hidden"},
        {std::string("a\0b", 3), "ab"},
        {"line\r\nbreak\t.dmg", "linebreak.dmg"},
        {"del\x7f.dmg", "del.dmg"},
        {"\x01\x02\x1f", "package"},
        {"caf\xc3\xa9.dmg", "caf\xc3\xa9.dmg"},
        {"bad\xff\xfe.dmg", "bad__.dmg"},
        {"overlong\xc0\xaf.dmg", "overlong__.dmg"},
        {"pkg name.dmg", "pkg name.dmg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackageFileName::safe(c.suggested), c.expected) << c.suggested;
    }
}

TEST(PackageFileName, SafeShortensLongNamesWithoutCuttingCharacters) {
    const std::string ascii(400, 'a');
    EXPECT_EQ(PackageFileName::safe(ascii), std::string(PackageFileName::kMaxLength, 'a'));

    std::string wide;
    for (int i = 0; i < 150; ++i) {
        wide += "\xc3\xa9";  // two bytes each
    }
    const std::string cut = PackageFileName::safe("x" + wide);
    EXPECT_LE(cut.size(), PackageFileName::kMaxLength);
    EXPECT_EQ(cut.size() % 2, 1u) << "a two-byte character was split";
}

TEST(PackageFileName, LongNamesKeepTheirExtension) {
    std::string e150;
    for (int i = 0; i < 150; ++i) {
        e150 += "\xc3\xa9";
    }
    struct Case {
        std::string suggested;
        std::string expected;
    };
    const Case cases[] = {
        // 300 bytes of two-byte characters: 98 of them fit before ".pkg", none is split.
        {e150 + "x.pkg", e150.substr(0, 196) + ".pkg"},
        // std::string first: GCC 12 at -O3 warns falsely (restrict) on "literal" + string.
        {std::string("x") + e150 + ".dmg", std::string("x") + e150.substr(0, 194) + ".dmg"},
        {std::string(250, 'a') + ".tar.gz", std::string(197, 'a') + ".gz"},
        // An "extension" too long to be one is cut like the rest of the name.
        {std::string(150, 'a') + "." + std::string(100, 'b'),
         std::string(150, 'a') + "." + std::string(49, 'b')},
        {std::string(196, 'a') + ".pkg", std::string(196, 'a') + ".pkg"},
    };
    for (const auto& c : cases) {
        const std::string safe = PackageFileName::safe(c.suggested);
        EXPECT_EQ(safe, c.expected) << c.suggested;
        EXPECT_LE(safe.size(), PackageFileName::kMaxLength);
    }
}

TEST(PackageFileName, ContentDispositionParameters) {
    struct Case {
        std::string header;
        std::string expected;
    };
    const Case cases[] = {
        {"attachment; filename=\"pkg.dmg\"", "pkg.dmg"},
        {"attachment; filename=pkg.dmg", "pkg.dmg"},
        {"attachment;filename = \"with space.dmg\" ", "with space.dmg"},
        {"attachment; FILENAME=\"Upper.dmg\"", "Upper.dmg"},
        {"attachment; filename=\"a;b.dmg\"; size=3", "a;b.dmg"},
        {"attachment; filename=\"q\\\"uote.dmg\"", "q\"uote.dmg"},
        {"attachment; filename*=UTF-8''caf%C3%A9.dmg; filename=\"cafe.dmg\"", "caf\xc3\xa9.dmg"},
        {"attachment; filename=\"cafe.dmg\"; filename*=utf-8'en'caf%C3%A9.dmg", "caf\xc3\xa9.dmg"},
        {"attachment; filename*=ISO-8859-1''caf%E9.dmg; filename=\"cafe.dmg\"", "cafe.dmg"},
        {"attachment; filename*=broken", ""},
        {"inline", ""},
        {"", ""},
        {"attachment; filename=\"unterminated.dmg", "\"unterminated.dmg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackageFileName::fromContentDisposition(c.header), c.expected) << c.header;
    }
}

TEST(PackageFileName, LastSegmentOfAddress) {
    struct Case {
        std::string url;
        std::string expected;
    };
    const Case cases[] = {
        {"https://host/dl/OrvBrowser.dmg", "OrvBrowser.dmg"},
        {"https://host/dl/Orv%20Browser.dmg?token=a/b#frag", "Orv Browser.dmg"},
        {"https://host/dl/a%2F..%2Fb.dmg", "a/../b.dmg"},
        {"https://host", ""},
        {"https://host/", ""},
        {"https://host/dir/", ""},
        {"http://host/100%zz", "100%zz"},
        {"http://host/end%4", "end%4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackageFileName::fromUrl(c.url), c.expected) << c.url;
    }
}

TEST(PackageFileName, SuggestedPrefersHeaderOverAddress) {
    EXPECT_EQ(PackageFileName::suggested("attachment; filename=\"h.dmg\"", "http://x/u.dmg"),
              "h.dmg");
    EXPECT_EQ(PackageFileName::suggested("attachment", "http://x/u.dmg"), "u.dmg");
    // What reaches the disk is always reduced by safe().
    EXPECT_EQ(PackageFileName::safe(PackageFileName::suggested("", "http://x/a%2F..%2F..%2Fb")),
              "b");
}

}  // namespace
}  // namespace orv
