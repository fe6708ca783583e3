/*
 * Checks how a packed 32-bit colour splits into QColor channels, and which families, sizes and
 * weights the ViewStyle fonts carry. The colour test runs once per ColorCase row, and the font
 * tests are standalone. The bold and user font tests compare families with what Qt reports at run
 * time, so they hold whatever the system font is. The last test changes process-wide state, the
 * installed translation and the application font, and resets both at its end for the tests that
 * follow.
 */
#include "updater/views/ViewStyle.h"

#include "updater/resources/TranslationLoader.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <ostream>

namespace orv {
namespace {

struct ColorCase {
    quint32 rgba;
    int red, green, blue, alpha;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ColorCase. Leading zeros are dropped: 0x0000FFFF prints as 0xffff.
void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << std::hex << "0x" << c.rgba;
}

class ColorFromRGBATest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorFromRGBATest, SplitsChannelsHighestByteFirst) {
    const ColorCase& c = GetParam();
    const QColor color = colorFromRGBA(c.rgba);
    // One channel step is 1/255, about 0.0039, so this tolerance absorbs floating-point rounding
    // while a channel off by one still fails.
    EXPECT_NEAR(color.redF(), c.red / 255.0, 1e-6);
    EXPECT_NEAR(color.greenF(), c.green / 255.0, 1e-6);
    EXPECT_NEAR(color.blueF(), c.blue / 255.0, 1e-6);
    EXPECT_NEAR(color.alphaF(), c.alpha / 255.0, 1e-6);
}

// The 0x12345678 row has four different bytes, so it fails if any two channels are swapped, which
// a grey such as 0x6C6C6CFF cannot show for red, green and blue.
INSTANTIATE_TEST_SUITE_P(Values, ColorFromRGBATest,
                         ::testing::Values(ColorCase{0x262221FF, 38, 34, 33, 255},
                                           ColorCase{0xCC0000FF, 204, 0, 0, 255},
                                           ColorCase{0x0000FFFF, 0, 0, 255, 255},
                                           ColorCase{0x6C6C6CFF, 108, 108, 108, 255},
                                           ColorCase{0x12345678, 0x12, 0x34, 0x56, 0x78},
                                           ColorCase{0x00000000, 0, 0, 0, 0},
                                           ColorCase{0xFFFFFFFF, 255, 255, 255, 255}));

TEST(ViewStyleTest, BoldSystemFontIsTheApplicationFontMadeBold) {
    const QFont font = ViewStyle::boldSystemFont(14);
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(font.family(), QGuiApplication::font().family());
}

TEST(ViewStyleTest, UserFontIsTheDefaultFontAtTheSize) {
    const QFont font = ViewStyle::userFont(11);
    EXPECT_FALSE(font.bold());
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(font.family(), QFont().family());
}

TEST(ViewStyleTest, ArialResolvesToArialOrAMetricCompatibleFace) {
    const QFont font = ViewStyle::arialFont(11);
    EXPECT_EQ(font.pixelSize(), 11);
    // QFont::family() only repeats the requested name; QFontInfo reports the face the system
    // matched.
    const QString resolved = QFontInfo(font).family();
    EXPECT_TRUE(resolved == QLatin1String("Arial") || resolved == QLatin1String("Liberation Sans"))
        << qPrintable(resolved);
}

// Only a Chinese, Japanese or Korean window names a CJK face: naming one anywhere else opens its
// several MiB for text the system font already draws.
TEST(ViewStyleTest, OnlyCJKLanguagesNameTheirCJKFace) {
    struct Case {
        const char* locale;
        const char* cjkFamily;  // empty: no CJK face named
    };
    const Case cases[] = {{"en_US", ""},
                          {"de_DE", ""},
                          {"ar_EG", ""},
                          {"zh_CN", "Noto Sans CJK SC"},
                          {"zh_TW", "Noto Sans CJK TC"},
                          {"ja_JP", "Noto Sans CJK JP"},
                          {"ko_KR", "Noto Sans CJK KR"}};
    const QFont original = QGuiApplication::font();
    for (const Case& c : cases) {
        TranslationLoader::install(QLocale(QString::fromLatin1(c.locale)));
        // Each round starts from the saved font, so that a face named for ja_JP cannot carry over
        // into the ko_KR result.
        QGuiApplication::setFont(original);
        ViewStyle::applyApplicationFont();
        const QStringList application = QGuiApplication::font().families();
        const QStringList link = ViewStyle::arialFont(11).families();
        const bool cjk = *c.cjkFamily != '\0';
        // Joining every match makes the comparison exact: a second CJK face would add a comma and
        // a name, and no match gives the empty string the first three rows expect.
        const auto namesCJK = [](const QStringList& families) {
            return families.filter(QStringLiteral("CJK")).join(QLatin1Char(','));
        };
        EXPECT_EQ(namesCJK(application).toStdString(), c.cjkFamily) << c.locale;
        EXPECT_EQ(namesCJK(link).toStdString(), c.cjkFamily) << c.locale;
        // There the CJK face leads the link, so that its underline clears the CJK glyphs.
        if (cjk) {
            EXPECT_EQ(link.value(0).toStdString(), c.cjkFamily) << c.locale;
        }
    }
    TranslationLoader::uninstall();
    QGuiApplication::setFont(original);
}

}  // namespace
}  // namespace orv
