/*
 * Checks translations, the choice of language for a locale, and the bundled images. The message
 * ids are read from the English .ts file as XML; LanguageTest then looks them up through
 * StringTable with one language installed at a time, and other tests compare the .ts files with
 * each other or with the state table. The installed translation is shared by the whole process, so
 * each test that installs one also removes it at its end. The image tests need no language and
 * compare what ImageStore returns with sizes and with the icon files.
 */
#include "tests/support/ImageDifference.h"
#include "tests/support/screens/ScreenDriver.h"
#include "updater/resources/ImageStore.h"
#include "updater/resources/StringTable.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/StateView.h"
#include "updater/views/TextField.h"
#include "updater/workflow/StatePresentation.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orv {
namespace {

// These are the suffixes of the .ts files, not full locales: Spanish is "es" here but "es_ES" in
// the parameters of LanguageTest.
const char* const kLanguages[] = {"en",    "zh_CN", "zh_TW", "es", "de", "fr",
                                  "pt_BR", "ru",    "ja",    "ko", "ar", "he"};

// The message ids of a translation file, in file order; empty when it cannot be read.
std::vector<QString> idsOf(const QString& path) {
    // On malformed XML the reader reports atEnd(), so the loop stops and the ids found up to that
    // point are returned.
    std::vector<QString> found;
    QFile table(path);
    if (table.open(QIODevice::ReadOnly)) {
        QXmlStreamReader xml(&table);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("message")) {
                // Repeated ids are kept and a message without an id adds an empty string, so both
                // show up when the lists are compared.
                found.push_back(xml.attributes().value(QLatin1String("id")).toString());
            }
        }
    }
    return found;
}

// ORV_TRANSLATIONS_DIR has to be a string literal, because it is joined with the next literal at
// compile time. For "de" the result is that directory followed by /orv_de.ts.
QString tableFile(const char* language) {
    return QStringLiteral(ORV_TRANSLATIONS_DIR "/orv_%1.ts").arg(QLatin1String(language));
}

// The ids of the string table, read from the English table that every language translates: the
// one list of the window's texts.
const std::vector<QString>& tableIds() {
    // The file is read on the first call and the result is kept for the rest of the run, even when
    // it is empty. Callers that loop over the ids therefore check for an empty list first, or they
    // would pass without testing anything.
    static const std::vector<QString> ids = idsOf(tableFile("en"));
    return ids;
}

// Gives the text in whichever language is installed at the moment of the call, so the order of
// install and lookup matters.
QString lookup(const char* key) {
    return StringTable::currentLanguageDescription(QLatin1String(key));
}

class LanguageTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp() makes the test framework skip the test body, so no test runs
        // against a language that failed to install.
        ASSERT_TRUE(TranslationLoader::install(QLocale(QLatin1String(GetParam()))));
    }
    void TearDown() override { TranslationLoader::uninstall(); }
};

TEST_P(LanguageTest, EveryKeyHasItsOwnText) {
    ASSERT_FALSE(tableIds().empty()) << qPrintable(tableFile("en"));
    for (const QString& key : tableIds()) {
        const QString text = StringTable::currentLanguageDescription(key);
        EXPECT_FALSE(text.trimmed().isEmpty()) << qPrintable(key);
        // A failed lookup returns the key itself, so a text equal to its key means the translation
        // is absent. The check for the IDS_ prefix also catches a text that is some other key.
        EXPECT_NE(text, key) << qPrintable(key);
        EXPECT_FALSE(text.startsWith(QLatin1String("IDS_"))) << qPrintable(key);
    }
}

// Every text the state table names is in the string table.
TEST(StringTableTest, HoldsEveryTextOfTheStateTable) {
    const std::vector<QString>& ids = tableIds();
    const auto inTable = [&ids](const char* id) {
        return std::find(ids.begin(), ids.end(), QLatin1String(id)) != ids.end();
    };
    for (std::int32_t state = BeforeCheck; state <= Installing; ++state) {
        const StatePresentation& shown = StatePresentation::of(state);
        // A null id means that the state has no such text, so it is skipped. The Cancel title is
        // one constant outside the entries of the states and is checked once after the loop.
        for (const char* id : {shown.stateTextId, shown.stateTextSuffixId, shown.installTitleId}) {
            if (id != nullptr) {
                EXPECT_TRUE(inTable(id)) << updateStateName(state) << ": " << id;
            }
        }
    }
    EXPECT_TRUE(inTable(StatePresentation::kCancelTitleId));
}

TEST_P(LanguageTest, MissingKeyShowsTheKey) {
    EXPECT_EQ(lookup("IDS_NOT_IN_THE_TABLE"), "IDS_NOT_IN_THE_TABLE");
}

// Every screen of the usual paths, in this language: no visible text is clipped, the
// description stays on its one line above the version line, and the state line with the
// link after it ends inside the panel.
TEST_P(LanguageTest, TextsFitTheirFieldsOnEveryScreen) {
    // This is the first column after the panel, while QRect::right() used below is the last column
    // inside a frame. With a panel ending before column 450, a line or link may reach column 442
    // at most.
    const int panelRight = StateView::kPanelRect.x() + StateView::kPanelRect.width();
    // Versions of 15 characters each make the lines that contain a version long, which is the hard
    // case for fitting.
    ScreenDriver driver("12.10.1620.4000", "12.10.1705.1200");
    for (std::int32_t state = StartCheck; state <= DownloadSuccessAppNotRunning; ++state) {
        const StateView& view = *driver.driveTo(state).controller().stateView();
        for (const auto* field : view.findChildren<TextField*>()) {
            // isHidden() is about the field's own setting and not about whether the window is on
            // screen, so it also works for a window that has not been shown.
            if (!field->isHidden()) {
                EXPECT_TRUE(field->textFitsFrame())
                    << state << " " << qPrintable(field->objectName()) << ": "
                    << qPrintable(field->stringValue());
            }
        }
        // Both fields are compared by the width their text wants against the width they have, in
        // each state.
        EXPECT_LE(view.appDescription()->fittingSize().width(), view.appDescription()->width());
        EXPECT_LE(view.appLocalVersion()->fittingSize().width(), view.appLocalVersion()->width());
        const TextField* line = view.updateDescription();
        if (!line->isHidden()) {
            EXPECT_LE(line->geometry().right(), panelRight - 8) << state;
        }
        const auto* link = view.detailLinkButton();
        if (!link->isHidden()) {
            EXPECT_LE(link->geometry().right(), panelRight - 8) << state;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest,
                         ::testing::Values("en_US", "zh_CN", "zh_TW", "es_ES", "de_DE", "fr_FR",
                                           "pt_BR", "ru_RU", "ja_JP", "ko_KR", "ar_EG", "he_IL"));

// Each language's file holds every key of the English table once, and no other key.
TEST(StringTableTest, EveryLanguageFileHoldsExactlyTheEnglishKeys) {
    // Takes a copy, because the shared list is const and must keep its file order. After sorting,
    // a missing, an additional or a repeated id makes the vectors unequal: A, B, B does not match
    // A, B.
    std::vector<QString> english = tableIds();
    ASSERT_FALSE(english.empty());
    std::sort(english.begin(), english.end());
    for (const char* language : kLanguages) {
        std::vector<QString> ids = idsOf(tableFile(language));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, english) << language;
    }
}

TEST(TranslationLoaderTest, EachLocaleGetsItsLanguageAndAllOthersEnglish) {
    struct Case {
        const char* locale;
        const char* table;
        const char* cjkFamily;
    };
    // The rows cover fallbacks as well as exact matches. zh_Hant_CN has the same territory as
    // zh_CN, yet its script decides for the traditional table; pt_PT shares the Brazilian table;
    // it_IT and C have no table of their own and get English. Languages without a CJK font of
    // their own expect the SC family.
    const Case cases[] = {
        {"zh_CN", ":/i18n/orv_zh_CN.qm", "Noto Sans CJK SC"},
        {"zh_SG", ":/i18n/orv_zh_CN.qm", "Noto Sans CJK SC"},
        {"zh_TW", ":/i18n/orv_zh_TW.qm", "Noto Sans CJK TC"},
        {"zh_HK", ":/i18n/orv_zh_TW.qm", "Noto Sans CJK TC"},
        {"zh_MO", ":/i18n/orv_zh_TW.qm", "Noto Sans CJK TC"},
        {"zh_Hant_CN", ":/i18n/orv_zh_TW.qm", "Noto Sans CJK TC"},
        {"es_ES", ":/i18n/orv_es.qm", "Noto Sans CJK SC"},
        {"es_MX", ":/i18n/orv_es.qm", "Noto Sans CJK SC"},
        {"de_DE", ":/i18n/orv_de.qm", "Noto Sans CJK SC"},
        {"de_AT", ":/i18n/orv_de.qm", "Noto Sans CJK SC"},
        {"fr_FR", ":/i18n/orv_fr.qm", "Noto Sans CJK SC"},
        {"fr_CA", ":/i18n/orv_fr.qm", "Noto Sans CJK SC"},
        {"pt_BR", ":/i18n/orv_pt_BR.qm", "Noto Sans CJK SC"},
        {"pt_PT", ":/i18n/orv_pt_BR.qm", "Noto Sans CJK SC"},
        {"ru_RU", ":/i18n/orv_ru.qm", "Noto Sans CJK SC"},
        {"ja_JP", ":/i18n/orv_ja.qm", "Noto Sans CJK JP"},
        {"ko_KR", ":/i18n/orv_ko.qm", "Noto Sans CJK KR"},
        {"ar_EG", ":/i18n/orv_ar.qm", "Noto Sans CJK SC"},
        {"ar_SA", ":/i18n/orv_ar.qm", "Noto Sans CJK SC"},
        {"he_IL", ":/i18n/orv_he.qm", "Noto Sans CJK SC"},
        {"en_US", ":/i18n/orv_en.qm", "Noto Sans CJK SC"},
        {"en_GB", ":/i18n/orv_en.qm", "Noto Sans CJK SC"},
        {"it_IT", ":/i18n/orv_en.qm", "Noto Sans CJK SC"},
        {"fa_IR", ":/i18n/orv_en.qm", "Noto Sans CJK SC"},
        {"C", ":/i18n/orv_en.qm", "Noto Sans CJK SC"},
    };
    for (const Case& c : cases) {
        const QLocale locale(QLatin1String(c.locale));
        EXPECT_EQ(TranslationLoader::tablePath(locale).toStdString(), c.table) << c.locale;
        EXPECT_EQ(TranslationLoader::cjkFamily(locale).toStdString(), c.cjkFamily) << c.locale;
        // The expected direction follows from the chosen table and not from the locale. Persian is
        // written right to left, but fa_IR gets the English table and must therefore be laid out
        // left to right.
        const bool rightToLeft = std::string(c.table).find("orv_ar") != std::string::npos ||
                                 std::string(c.table).find("orv_he") != std::string::npos;
        EXPECT_EQ(TranslationLoader::isRightToLeft(locale), rightToLeft) << c.locale;
    }
}

// The offer reads in the language's own script, and no two languages offer with the same text.
TEST(TranslationLoaderTest, EachLanguageOffersInItsOwnScriptAndWords) {
    struct Case {
        const char* locale;
        std::vector<QChar::Script> scripts;
    };
    const Case cases[] = {
        {"en_US", {QChar::Script_Latin}},
        {"zh_CN", {QChar::Script_Han}},
        {"zh_TW", {QChar::Script_Han}},
        {"es_ES", {QChar::Script_Latin}},
        {"de_DE", {QChar::Script_Latin}},
        {"fr_FR", {QChar::Script_Latin}},
        {"pt_BR", {QChar::Script_Latin}},
        {"ru_RU", {QChar::Script_Cyrillic}},
        {"ja_JP",
         {QChar::Script_Katakana, QChar::Script_Hiragana, QChar::Script_Han,
          QChar::Script_Common}},  // ー
        {"ko_KR", {QChar::Script_Hangul}},
        {"ar_EG", {QChar::Script_Arabic}},
        {"he_IL", {QChar::Script_Hebrew}},
    };
    // Collects the offers of the languages already visited. Each new one is looked up before it is
    // added, so it is not compared with itself.
    QStringList offers;
    for (const Case& c : cases) {
        ASSERT_TRUE(TranslationLoader::install(QLocale(QLatin1String(c.locale))));
        // The same version goes into each offer, so two offers can differ only by their words.
        const QString offer = lookup("IDS_UPDATE_DESCRIPTION_PREFIX") + QStringLiteral("2.2") +
                              lookup("IDS_UPDATE_DESCRIPTION_SUFFIX");
        for (const char* key : {"IDS_UPDATE_DESCRIPTION_PREFIX", "IDS_UPDATE_DESCRIPTION_SUFFIX",
                                "IDS_BUTTON_DOWNLOAD", "IDS_BUTTON_CANCEL"}) {
            for (const QChar ch : lookup(key)) {
                // Digits, spaces and punctuation are shared between scripts and are skipped. The
                // Japanese long vowel mark counts as a letter but belongs to the Common script,
                // which is why that row lists Common too.
                if (ch.isLetter()) {
                    EXPECT_NE(std::find(c.scripts.begin(), c.scripts.end(), ch.script()),
                              c.scripts.end())
                        << c.locale << " " << key << ": " << qPrintable(lookup(key));
                }
            }
        }
        EXPECT_FALSE(offers.contains(offer)) << c.locale << ": " << qPrintable(offer);
        offers << offer;
    }
    TranslationLoader::uninstall();
}

// Each table speaks its own language: no table is a copy of another under a new name.
TEST(TranslationLoaderTest, EveryLanguageHasItsOwnWords) {
    struct Case {
        const char* locale;
        const char* download;
    };
    // The expected words are written out here instead of being read from the tables, so a table
    // filled with another language's texts is noticed. Simplified and traditional Chinese differ
    // in just the second character.
    const Case cases[] = {
        {"en_US", "Download"},  {"zh_CN", "下载"},          {"zh_TW", "下載"},
        {"es_ES", "Descargar"}, {"de_DE", "Herunterladen"}, {"fr_FR", "Télécharger"},
        {"pt_BR", "Baixar"},    {"ru_RU", "Загрузить"},     {"ja_JP", "ダウンロード"},
        {"ko_KR", "다운로드"},  {"ar_EG", "تنزيل"},         {"he_IL", "הורדה"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(TranslationLoader::install(QLocale(QLatin1String(c.locale))));
        EXPECT_EQ(lookup("IDS_BUTTON_DOWNLOAD"), QString::fromUtf8(c.download)) << c.locale;
        EXPECT_EQ(TranslationLoader::installedLocale(), QLocale(QLatin1String(c.locale)));
    }
    TranslationLoader::uninstall();
}

TEST(TranslationLoaderTest, LanguagesDifferAndALaterInstallReplacesTheEarlier) {
    ASSERT_TRUE(TranslationLoader::install(QLocale(QStringLiteral("zh_CN"))));
    const QString chinese = lookup("IDS_BUTTON_CANCEL");
    // There is no uninstall() between the two calls on purpose: the second install must replace
    // the first by itself.
    ASSERT_TRUE(TranslationLoader::install(QLocale(QStringLiteral("en_US"))));
    const QString english = lookup("IDS_BUTTON_CANCEL");
    EXPECT_NE(chinese, english);
    EXPECT_TRUE(chinese.contains(QChar(0x53D6)));  // 取
    TranslationLoader::uninstall();
    // With nothing installed there is no fallback to English; the lookup returns the key.
    EXPECT_EQ(lookup("IDS_BUTTON_CANCEL"), "IDS_BUTTON_CANCEL");
}

TEST(ImageStoreTest, BundlesEveryImageInBothDensities) {
    struct Case {
        const char* name;
        QSize points;  // at most; 0 means any
    };
    const Case cases[] = {
        {"product_logo.png", QSize(60, 54)},       {"warnning.png", QSize(16, 15)},
        {"view_background_left_top.png", {}},      {"view_background_center_top.png", {}},
        {"view_background_right_top.png", {}},     {"view_background_left_center.png", {}},
        {"view_background_center_center.png", {}}, {"view_background_right_center.png", {}},
        {"view_background_left_bottom.png", {}},   {"view_background_center_bottom.png", {}},
        {"view_background_right_bottom.png", {}},
    };
    for (const Case& c : cases) {
        const QPixmap normal = ImageStore::imageNamed(QLatin1String(c.name), 1.0);
        // The same name is asked for at both ratios. A logo of 60 by 54 pixels at 1.0 must have
        // 120 by 108 at 2.0, while both report the same size in device-independent units, so the
        // layout does not change with the density.
        const QPixmap dense = ImageStore::imageNamed(QLatin1String(c.name), 2.0);
        ASSERT_FALSE(normal.isNull()) << c.name;
        ASSERT_FALSE(dense.isNull()) << c.name;
        EXPECT_EQ(dense.size(), normal.size() * 2) << c.name;
        EXPECT_EQ(dense.deviceIndependentSize(), normal.deviceIndependentSize()) << c.name;
        // An entry written as {} is a default QSize of -1 by -1, which isEmpty() reports as empty,
        // so no limit applies to it.
        if (!c.points.isEmpty()) {
            EXPECT_LE(normal.width(), c.points.width()) << c.name;
            EXPECT_LE(normal.height(), c.points.height()) << c.name;
        }
    }
    // An unknown name yields a null pixmap, which is also how the checks above would notice an
    // absent image.
    EXPECT_TRUE(ImageStore::imageNamed(QStringLiteral("no_such_image.png")).isNull());
}

// Window and sheet take the 32 file at 1x and the 64 file at 2x, not a scaled copy. A scaled
// copy differs by tens in many pixels; the same file may differ by 1 where the CPU's vector path
// rounds the premultiplied conversion otherwise.
TEST(ImageStoreTest, ProductIconHasEveryThemeSizeAndASharpDoubleDensity) {
    const QIcon icon = ImageStore::productIcon();
    for (int pixels : ImageStore::kProductIconSizes) {
        const QImage file(QStringLiteral(":/icons/") + ImageStore::productIconPath(pixels));
        // The file itself must have the size its path promises, or the comparison below would be
        // made against the wrong picture.
        ASSERT_EQ(file.size(), QSize(pixels, pixels)) << pixels;
        const int difference =
            test::largestChannelDifference(icon.pixmap(QSize(pixels, pixels), 1.0).toImage(), file);
        // A negative difference stands for images of unequal size. It has to be checked
        // separately, because it would pass the upper limit of 1.
        EXPECT_GE(difference, 0) << pixels << ": another size";
        EXPECT_LE(difference, 1) << pixels;
    }
    // 32 points at ratio 2.0 need 64 pixels, which must come from the 64x64 file.
    const QPixmap dense = icon.pixmap(QSize(32, 32), 2.0);
    EXPECT_EQ(dense.size(), QSize(64, 64));
    const int difference = test::largestChannelDifference(
        dense.toImage(), QImage(QStringLiteral(":/icons/hicolor/64x64/apps/OrvUpdater.png")));
    EXPECT_GE(difference, 0) << "another size";
    EXPECT_LE(difference, 1);
}

}  // namespace
}  // namespace orv
