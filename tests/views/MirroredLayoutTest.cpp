// Under Arabic and Hebrew the window is the English one mirrored: every frame at
// width - x - frame width, the action button left of Cancel, the quit sheet right to left, and
// versions and amounts kept in their own order inside the sentence.
#include "tests/support/screens/ScreenDriver.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/ProgressIndicator.h"
#include "updater/views/StateView.h"
#include "updater/views/TextField.h"
#include "updater/workflow/UpdateState.h"

#include <QMessageBox>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <map>

namespace orv {
namespace {

// U+2066 starts a left-to-right isolate and U+2069 ends it in Unicode, so the text between them
// keeps its own order without disturbing the right-to-left sentence around it.
constexpr QChar kIsolateStart(0x2066);
constexpr QChar kIsolateEnd(0x2069);

// Holds copies of frames and texts rather than widgets, so that screens taken in two languages can
// still be compared after the drivers that made them are gone.
struct Screen {
    std::map<QString, QRect> parts;  // visible parts of the state view by name
    QRect install;
    QRect cancel;
    QString stateLine;
    QString versionLine;
    QString progressLine;
};

enum class Shown { State, PackageNotOpened };

// Installs the language before the driver is built and removes it before returning, so calls for
// different locales can follow one another. The checks inside must be EXPECT, because ASSERT
// cannot be used in a function that returns a value. With PackageNotOpened the state argument is
// not used.
Screen screenOf(const char* locale, std::int32_t state, Shown shown) {
    EXPECT_TRUE(TranslationLoader::install(QLocale(QLatin1String(locale))));
    ScreenDriver driver;
    UpdateWindow& window = shown == Shown::State ? driver.driveTo(state) : driver.openFailure();
    const StateView& view = *window.controller().stateView();
    Screen screen;
    for (QWidget* part : view.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isVisibleTo() asks whether the part would show if the view did, so the view need not be
        // on screen. The name is the key for comparing languages, so unnamed parts are left out,
        // as are those without any area.
        if (part->isVisibleTo(&view) && !part->objectName().isEmpty() && !part->size().isEmpty()) {
            screen.parts[part->objectName()] = part->geometry();
        }
    }
    screen.install = window.installButton()->geometry();
    screen.cancel = window.cancelButton()->geometry();
    screen.stateLine = view.updateDescription()->stringValue();
    screen.versionLine = view.appLocalVersion()->stringValue();
    screen.progressLine = view.downloadProgress()->stringValue();
    TranslationLoader::uninstall();
    return screen;
}

class MirroredLayoutTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MirroredLayoutTest, FramesAndButtonsStandMirroredAgainstEnglish) {
    constexpr int kWidth = 470;
    for (const Shown shown : {Shown::State, Shown::PackageNotOpened}) {
        for (std::int32_t state = StartCheck; state <= DownloadSuccessAppNotRunning; ++state) {
            if (shown == Shown::PackageNotOpened && state != StartCheck) {
                continue;  // one screen, whatever the state
            }
            const Screen english = screenOf("en_US", state, shown);
            const Screen mirrored = screenOf(GetParam(), state, shown);
            for (const auto& [name, left] : english.parts) {
                const std::string where = std::to_string(state) + " " + name.toStdString();
                const auto found = mirrored.parts.find(name);
                // Must stop the test here, since found is dereferenced further down.
                ASSERT_NE(found, mirrored.parts.end()) << where;
                if (name == QLatin1String("linkButton")) {
                    continue;  // follows the state line, checked below
                }
                // Only the leading edge and the row are compared, so a translated part may differ
                // in width. An English part at x 125 must end at 470 - 125 = 345; with a width of
                // 273 it would start at 72.
                const QRect right = found->second;
                // The leading edge mirrored: x' + width' = width - x.
                EXPECT_EQ(right.x() + right.width(), kWidth - left.x()) << where;
                EXPECT_EQ(right.y(), left.y()) << where;
            }
            if (mirrored.parts.count(QStringLiteral("linkButton")) != 0 &&
                mirrored.parts.count(QStringLiteral("updateDescription")) != 0) {
                const QRect line = mirrored.parts.at(QStringLiteral("updateDescription"));
                const QRect link = mirrored.parts.at(QStringLiteral("linkButton"));
                // Read from right to left, the link comes after the state line: its right end plus
                // the gap is where the line's frame begins.
                EXPECT_EQ(link.x() + link.width() + StateView::kLinkGap, line.x()) << state;
            }
            // The whole frame is mirrored with the English width, so the button must not change
            // its width with the language. An English button at x 370, 80 wide, would have to
            // stand at 470 - 370 - 80 = 20.
            EXPECT_EQ(mirrored.install.x(), kWidth - english.install.x() - english.install.width())
                << state;
            EXPECT_LT(mirrored.install.x(), mirrored.cancel.x()) << state;
            // QRect::right() is the last column inside the button, so + 1 gives the first column
            // after it and 10 is the gap up to Cancel.
            EXPECT_EQ(mirrored.cancel.x(), mirrored.install.right() + 1 + 10) << state;
        }
    }
}

TEST_P(MirroredLayoutTest, TextsAndTheQuitSheetRunRightToLeft) {
    ASSERT_TRUE(TranslationLoader::install(QLocale(QLatin1String(GetParam()))));
    ScreenDriver driver;
    const StateView& view = *driver.driveTo(CheckUpdate).controller().stateView();
    // findChildren() searches the whole tree below the view, so hidden fields are checked as well
    // as those this state shows.
    for (const auto* field : view.findChildren<TextField*>()) {
        EXPECT_TRUE(field->isRightToLeft()) << qPrintable(field->objectName());
    }
    EXPECT_TRUE(view.progressIndicator()->isRightToLeft());
    QMessageBox* sheet = driver.openQuitSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isRightToLeft());
    TranslationLoader::uninstall();
}

// The version, the amounts and the speed are isolated inside the sentence; English is left as
// it was.
TEST_P(MirroredLayoutTest, NumbersAreIsolatedInsideTheSentence) {
    const auto isolated = [](const QString& text) { return kIsolateStart + text + kIsolateEnd; };
    const Screen offer = screenOf(GetParam(), CheckUpdate, Shown::State);
    EXPECT_TRUE(offer.stateLine.contains(isolated(QLatin1String(ScreenDriver::kOfferedVersion))))
        << qPrintable(offer.stateLine);
    EXPECT_TRUE(offer.versionLine.contains(isolated(QLatin1String(ScreenDriver::kLocalVersion))))
        << qPrintable(offer.versionLine);
    const Screen download = screenOf(GetParam(), StartDownload, Shown::State);
    const qsizetype start = download.progressLine.indexOf(kIsolateStart);
    ASSERT_GE(start, 0) << qPrintable(download.progressLine);
    EXPECT_TRUE(download.progressLine.endsWith(kIsolateEnd)) << qPrintable(download.progressLine);
    // Searching from the first isolate mark onwards proves that the unit belongs to the isolated
    // part and not to the words before it.
    EXPECT_TRUE(download.progressLine.mid(start).contains(QLatin1String("MB")));

    const Screen english = screenOf("en_US", CheckUpdate, Shown::State);
    EXPECT_FALSE(english.stateLine.contains(kIsolateStart));
    EXPECT_FALSE(english.versionLine.contains(kIsolateStart));
}

// English is no parameter here: the tests that need it for comparison ask screenOf() for it.
INSTANTIATE_TEST_SUITE_P(RightToLeft, MirroredLayoutTest, ::testing::Values("ar_EG", "he_IL"));

}  // namespace
}  // namespace orv
