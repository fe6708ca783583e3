// What assistive technology reads of the state view. (That changes are announced is read
// through the desktop's accessibility bus in tests/accessibility.)
#include "tools/state_view_renderer/ScreenDriver.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/ImageView.h"
#include "updater/views/ProgressIndicator.h"
#include "updater/views/StateView.h"
#include "updater/views/TextField.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

#include <memory>
#include <vector>

namespace orv {
namespace {

class AccessibilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(TranslationLoader::install(QLocale(QStringLiteral("en_US"))));
        view = std::make_unique<StateView>(QRect(0, 0, 470, 292), QStringLiteral("2.1.1620.400"));
        view->setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
    }
    void TearDown() override {
        view.reset();
        TranslationLoader::uninstall();
    }

    static QAccessibleInterface* read(QObject* object) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
        EXPECT_NE(iface, nullptr);
        return iface;
    }
    static QString text(const char* key) {
        return StateView::currentLanguageDescription(QLatin1String(key), QString());
    }
    std::unique_ptr<StateView> view;
    std::vector<QUrl> opened;
    // The real window, for the screens its controller shows.
    ScreenDriver driver;
};

// Every text field reads as static text named by what it shows now, on every screen.
TEST_F(AccessibilityTest, TextFieldsAreStaticTextNamedByTheirText) {
    StateView* shown = nullptr;
    for (std::int32_t state = StartCheck; state <= DownloadSuccessAppNotRunning; ++state) {
        shown = driver.driveTo(state).controller().stateView();
        for (TextField* field : shown->findChildren<TextField*>()) {
            QAccessibleInterface* iface = read(field);
            EXPECT_EQ(iface->role(), QAccessible::StaticText) << state;
            EXPECT_EQ(iface->text(QAccessible::Name), field->stringValue())
                << state << " " << qPrintable(field->objectName());
            EXPECT_EQ(iface->state().invisible, field->isHidden()) << state;
        }
    }
    EXPECT_EQ(read(shown->updateDescription())->text(QAccessible::Name),
              text("IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING"));
}

TEST_F(AccessibilityTest, ProgressIndicatorIsAProgressBarWithTheShownValue) {
    QAccessibleInterface* iface = read(view->progressIndicator());
    EXPECT_EQ(iface->role(), QAccessible::ProgressBar);
    EXPECT_EQ(iface->text(QAccessible::Name), text("IDS_DOWNLOADING_DESCRIPTION"));
    QAccessibleValueInterface* value = iface->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 100.0);

    // The bar keeps what it is given; what is read is what it shows.
    struct Case {
        int percent;
        double read;
        const char* spoken;
    };
    for (const Case& c : {Case{42, 42.0, "42%"}, Case{150, 100.0, "100%"}, Case{-5, 0.0, "0%"},
                          Case{1, 1.0, "1%"}}) {
        view->changeProgress(c.percent);
        EXPECT_EQ(value->currentValue().toDouble(), c.read) << c.percent;
        EXPECT_EQ(iface->text(QAccessible::Value), QLatin1String(c.spoken)) << c.percent;
    }
}

TEST_F(AccessibilityTest, ViewIsAPaneAndItsImagesAreGraphics) {
    EXPECT_EQ(read(view.get())->role(), QAccessible::Pane);
    EXPECT_EQ(read(view->imageLogo())->role(), QAccessible::Graphic);
    EXPECT_EQ(read(view->imageWarnning())->role(), QAccessible::Graphic);
}

TEST_F(AccessibilityTest, LinkIsALinkNamedByItsTitleThatOpensOnPress) {
    view->setVersionInfolink(QStringLiteral("https://orvbrowser.example/notes"));
    QAccessibleInterface* iface = read(view->detailLinkButton());
    EXPECT_EQ(iface->role(), QAccessible::Link);
    EXPECT_EQ(iface->text(QAccessible::Name), text("IDS_VERSION_DETAIL_TITLE"));
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://orvbrowser.example/notes")));

    // Keyboard users reach it with Tab and follow it with Space.
    EXPECT_TRUE(iface->state().focusable);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(view->detailLinkButton(), &press);
    QApplication::sendEvent(view->detailLinkButton(), &release);
    EXPECT_EQ(opened.size(), 2u);
}

// The texts can be selected with the mouse and copied like any read-only field's.
TEST_F(AccessibilityTest, TextCanBeSelectedWithTheMouseAndCopied) {
    TextField* line =
        driver.driveTo(CheckNoNeedUpdate).controller().stateView()->updateDescription();
    const QPointF start(0, line->height() / 2.0);
    const QPointF end(line->width() - 1, line->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, start, line->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, end, line->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, end, line->mapToGlobal(end), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(line, &press);
    QApplication::sendEvent(line, &move);
    QApplication::sendEvent(line, &release);
    EXPECT_EQ(line->selectedText(), text("IDS_CHECK_UPDATE_NO_NEED_UPDATE"));

    QApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(line, &copy);
    EXPECT_EQ(QApplication::clipboard()->text(), text("IDS_CHECK_UPDATE_NO_NEED_UPDATE"));
}

}  // namespace
}  // namespace orv
