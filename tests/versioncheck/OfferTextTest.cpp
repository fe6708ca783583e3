#include "updater/versioncheck/OfferText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orv::OfferText;

const std::string kHash = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";

TEST(OfferText, SixLinesWithTheDigestLowerCased) {
    EXPECT_EQ(OfferText::build("2.2.1700.400", 31457280, kHash, "OrvBrowser-2.2.pkg",
                               "https://orvbrowser.example/notes?v=2.2&x=\xe6\x96\xb0"),
              "orv-update-offer-v1\n"
              "version=2.2.1700.400\n"
              "size=31457280\n"
              "sha256=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n"
              "file=OrvBrowser-2.2.pkg\n"
              "notes=https://orvbrowser.example/notes?v=2.2&x=\xe6\x96\xb0\n");
}

TEST(OfferText, TheRecordsValuesAsTheReplyGaveThem) {
    orv::VersionInfo record;
    record.setVersion("2.2");
    record.setSize(~std::uint64_t(0));  // "Size": -1, widened with its sign
    record.setHash(kHash);
    record.setFileName("");
    record.setDescription("notes=x");
    record.setVersionURL("http://mirror.example/unsigned");  // not part of the offer
    EXPECT_EQ(OfferText::of(record),
              "orv-update-offer-v1\nversion=2.2\nsize=18446744073709551615\nsha256=" +
                  std::string("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08") +
                  "\nfile=\nnotes=notes=x\n");
}

// A control byte in any value could start a line of its own: such an offer has no text. So has
// one whose digest is not 64 hexadecimal digits.
TEST(OfferText, AControlByteOrAMalformedDigestMakesNoText) {
    const std::string forged = "2.2\nversion=9.9";
    const std::string values[] = {forged, "2.2\r", std::string("2.2\0", 4), "2.2\x1f", "\t2.2"};
    for (const std::string& bad : values) {
        EXPECT_FALSE(OfferText::build(bad, 1, kHash, "f", "n")) << testing::PrintToString(bad);
        EXPECT_FALSE(OfferText::build("2.2", 1, kHash, bad, "n")) << testing::PrintToString(bad);
        EXPECT_FALSE(OfferText::build("2.2", 1, kHash, "f", bad)) << testing::PrintToString(bad);
    }
    EXPECT_TRUE(OfferText::build("2.2\x7f", 1, kHash, "f", "n")) << "DEL is not below 0x20";
    const std::string digests[] = {"", kHash.substr(1), kHash + "0",
                                   std::string("g").append(kHash, 1), kHash.substr(0, 63) + "\n"};
    for (const std::string& digest : digests) {
        EXPECT_FALSE(OfferText::build("2.2", 1, digest, "f", "n")) << digest;
    }
}

}  // namespace
