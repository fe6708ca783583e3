/*
 * Checks how a name for a downloaded package is taken from a Content-Disposition header or an
 * address, reduced to a plain base name and numbered when taken. The header is asked first and the
 * address second, and what comes out is still raw: it may hold slashes or dots. It therefore has
 * to pass through safe() before it names a file. The tests work on strings alone, mostly as tables
 * of input and expected result.
 */
#include "updater/services/download/PackageFileName.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Both kinds of slash end a folder part, so "dir/" leaves an empty base name, and an empty result
// becomes "package". Control and format characters have to go before leading dots and spaces are
// stripped; in the other order an override followed by ".hidden" would keep its dot. Bytes that
// are not valid UTF-8 become one underscore each, including the overlong form of a slash.
TEST(PackageFileName, SafeKeepsOnlyAHarmlessBaseName) {
    struct Case {
        std::string suggested;
        std::string expected;
    };
    // The NUL case gives its length, as the string would otherwise end at "a". Literals are split
    // where a hex escape meets a letter such as b, because the escape would take that letter as
    // another digit.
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
        // Format characters would make the name show as another: U+202E (right-to-left
        // override) turns "OrvBrowser-2.2\u202Egkp.sh" into "OrvBrowser-2.2hs.pkg" on screen.
        {"OrvBrowser-2.2\xe2\x80\xaegkp.sh", "OrvBrowser-2.2gkp.sh"},
        {"\xe2\x81\xa7pkg\xe2\x81\xa9.dmg", "pkg.dmg"},  // U+2067, U+2069 isolates
        {"a\xe2\x80\x8b\xe2\x80\x8d\xe2\x80\x8e"
         "b.dmg",
         "ab.dmg"},  // U+200B, U+200D, U+200E
        {"\xef\xbb\xbf"
         "bom.dmg",
         "bom.dmg"},                                               // U+FEFF
        {"soft\xc2\xadhyphen.dmg", "softhyphen.dmg"},              // U+00AD
        {"tag\xf3\xa0\x80\x81.dmg", "tag.dmg"},                    // U+E0001
        {"c1\xc2\x85\xc2\x9b.dmg", "c1.dmg"},                      // C1 controls
        {"line\xe2\x80\xa8para\xe2\x80\xa9.dmg", "linepara.dmg"},  // U+2028, U+2029
        {"\xe2\x80\xae\xe2\x80\xae", "package"},
        {"\xe2\x80\xae.hidden", "hidden"},  // no hidden file once the override is gone
        {"\xe4\xb8\xad\xe6\x96\x87 \xd8\xa7.dmg",
         "\xe4\xb8\xad\xe6\x96\x87 \xd8\xa7.dmg"},  // letters stay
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
    // One byte and then whole pairs: any cut between characters leaves an odd length, so an even
    // one shows a split pair.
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
    // The limit is 200 bytes including the extension. In the second case 196 bytes remain before
    // ".dmg"; "x" and 97 pairs fill 195, and one more pair would need 197, so the result has 199.
    // Only the part from the last dot is kept, hence ".gz" without ".tar".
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

TEST(PackageFileName, NumberedChoicesKeepTheExtension) {
    struct Case {
        std::string name;
        int number;
        std::string expected;
    };
    // Number 1 is the name itself. From 2 on the number goes before the last dot, even when
    // nothing follows that dot, or at the end when there is none.
    const Case cases[] = {
        {"pkg.dmg", 1, "pkg.dmg"},
        {"pkg.dmg", 2, "pkg (2).dmg"},
        {"OrvBrowser-2.2.tar.gz", 3, "OrvBrowser-2.2.tar (3).gz"},
        {"package", 2, "package (2)"},
        {"v.", 2, "v (2)."},
        {"pkg.dmg", 100, "pkg (100).dmg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackageFileName::numbered(c.name, c.number), c.expected) << c.name;
    }
}

TEST(PackageFileName, ContentDispositionParameters) {
    struct Case {
        std::string header;
        std::string expected;
    };
    // A readable filename* wins over filename in either order, and its charset is matched without
    // regard to case. With another charset the plain parameter is used; with no usable one the
    // result is empty.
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
    // The query is dropped before the last slash is sought, or "token=a/b" would yield "b".
    // Escapes are decoded after the split, so an encoded slash ends up in the result. Incomplete
    // or invalid escapes stay as written.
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
    // A header without a file name gives way to the address.
    EXPECT_EQ(PackageFileName::suggested("attachment", "http://x/u.dmg"), "u.dmg");
    // What reaches the disk is always reduced by safe().
    EXPECT_EQ(PackageFileName::safe(PackageFileName::suggested("", "http://x/a%2F..%2F..%2Fb")),
              "b");
}

}  // namespace
}  // namespace orv
