// The renderer's check finds what a reviewer would see as broken, and nothing on a sound screen.
#include "tests/support/QtTestSupport.h"
#include "tests/support/screens/ScreenDriver.h"
#include "tools/state_view_renderer/ScreenCheck.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/StateView.h"
#include "updater/views/TextField.h"
#include "updater/workflow/UpdateState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <functional>

namespace orv {
namespace {

// The application is created before the first fixture object, because the driver is a member and
// is constructed with each fixture. That construction also comes before SetUp() installs English.
class ScreenCheckTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::application<QApplication>(); }
    void SetUp() override {
        ASSERT_TRUE(TranslationLoader::install(QLocale(QStringLiteral("en_US"))));
    }
    void TearDown() override { TranslationLoader::uninstall(); }

    ScreenDriver driver;
};

// The counterpart of the tests below: a check that reported problems on sound screens would be
// useless, so each state and the quit sheet must give an empty list. The sheet is measured against
// 470, the width of the window.
TEST_F(ScreenCheckTest, FindsNothingOnTheUpdatersOwnScreens) {
    for (std::int32_t state = StartCheck; state <= DownloadSuccessAppNotRunning; ++state) {
        EXPECT_EQ(ScreenCheck::windowProblems(driver.driveTo(state).window()), QStringList())
            << state;
    }
    QMessageBox* sheet = driver.openQuitSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(ScreenCheck::sheetProblems(*sheet, 470), QStringList());
}

TEST_F(ScreenCheckTest, ReportsClippedAndCollidingTexts) {
    struct Case {
        const char* what;
        // Damages a window that has just been driven to CheckUpdate; problem is the fragment that
        // the report must then contain.
        std::function<void(UpdateWindow&)> spoil;
        const char* problem;
    };
    const Case cases[] = {
        {"a state line past the panel",
         [](UpdateWindow& w) {
             // Sixty letters make the fitted state line longer than the panel is wide.
             w.controller().stateView()->changeStateDescription(QString(60, QLatin1Char('x')));
         },
         "updateDescription runs past the panel"},
        {"a word too long for the description",
         [](UpdateWindow& w) {
             // A single word of fifty letters offers no space at which it could wrap.
             w.controller().stateView()->caculateAttributedString(QString(50, QLatin1Char('W')),
                                                                  StateView::DescriptionStyle);
         },
         "appDescription clipped"},
        {"a button title wider than the button",
         [](UpdateWindow& w) {
             w.installButton()->setText(QStringLiteral("Download the update right now"));
         },
         "installButton_ title clipped"},
        {"the link over the version line",
         [](UpdateWindow& w) { w.controller().stateView()->detailLinkButton()->move(130, 60); },
         "overlaps linkButton"},
    };
    for (const Case& c : cases) {
        UpdateWindow& window = driver.driveTo(CheckUpdate);
        c.spoil(window);
        // The list is joined and searched for the fragment, so further problems caused by the same
        // damage do not fail the case.
        const QStringList problems = ScreenCheck::windowProblems(window.window());
        EXPECT_TRUE(problems.join(QLatin1Char('\n')).contains(QLatin1String(c.problem)))
            << c.what << ": " << qPrintable(problems.join(QLatin1String("; ")));
    }
}

TEST_F(ScreenCheckTest, ReportsASheetWiderThanTheWindow) {
    QMessageBox* sheet = driver.openQuitSheet();
    ASSERT_NE(sheet, nullptr);
    // Two words of forty wide letters leave one place to break the line, so wrapping cannot make
    // the text narrow.
    sheet->setText(QString(40, QLatin1Char('M')) + QLatin1Char(' ') +
                   QString(40, QLatin1Char('M')));
    // The sheet must take up the new text before it is measured; the limit of 300 is below the 470
    // used for the sound sheet.
    sheet->adjustSize();
    const QStringList problems = ScreenCheck::sheetProblems(*sheet, 300);
    EXPECT_TRUE(problems.join(QLatin1Char('\n')).contains(QLatin1String("sheet wider")))
        << qPrintable(problems.join(QLatin1String("; ")));
}

}  // namespace
}  // namespace orv
