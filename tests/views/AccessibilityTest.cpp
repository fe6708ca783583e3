// What assistive technology reads of the state view. (That changes are announced is read
// through the desktop's accessibility bus in tests/accessibility.)
#include "tests/support/screens/ScreenDriver.h"
#include "updater/resources/StringTable.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/ImageView.h"
#include "updater/views/ProgressIndicator.h"
#include "updater/views/StateView.h"
#include "updater/views/StatusAnnouncer.h"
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
        view = std::make_unique<StateView>(QRect(0, 0, 470, 292));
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
        return StringTable::currentLanguageDescription(QLatin1String(key));
    }
    std::unique_ptr<StateView> view;
    std::vector<QUrl> opened;
    // The real window, for the screens its controller shows.
    ScreenDriver driver;
};

// Every text field reads as static text named by what it shows now, on every screen; one
// without text (the latest-version field) is not met as an empty label.
TEST_F(AccessibilityTest, TextFieldsAreStaticTextNamedByTheirText) {
    StateView* shown = nullptr;
    for (std::int32_t state = StartCheck; state <= DownloadSuccessAppNotRunning; ++state) {
        shown = driver.driveTo(state).controller().stateView();
        for (TextField* field : shown->findChildren<TextField*>()) {
            QAccessibleInterface* iface = read(field);
            EXPECT_EQ(iface->role(), QAccessible::StaticText) << state;
            EXPECT_EQ(iface->text(QAccessible::Name), field->stringValue())
                << state << " " << qPrintable(field->objectName());
            EXPECT_EQ(iface->state().invisible, field->isHidden() || field->stringValue().isEmpty())
                << state << " " << qPrintable(field->objectName());
        }
    }
    EXPECT_EQ(read(shown->updateDescription())->text(QAccessible::Name),
              text("IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING"));
}

// Each screen tells a screen reader its state without moving the focus: a notification named
// by the state line (the offered version, the failure, "ready") or the downloading text.
TEST_F(AccessibilityTest, EachStateIsAnnouncedAsANotification) {
    const QString offer = text("IDS_UPDATE_DESCRIPTION_PREFIX") +
                          QLatin1String(ScreenDriver::kOfferedVersion) +
                          text("IDS_UPDATE_DESCRIPTION_SUFFIX");
    const std::vector<std::pair<std::int32_t, QString>> cases = {
        {CheckFailed, text("IDS_CHECK_UPDATE_FAILED")},
        {CheckUpdate, offer},
        {CheckNoNeedUpdate, text("IDS_CHECK_UPDATE_NO_NEED_UPDATE")},
        {StartDownload, text("IDS_DOWNLOADING_DESCRIPTION")},
        {DownloadFailed, text("IDS_DOWNLOAD_FAILED")},
        {DownloadSuccessAppRunning, text("IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING")},
        {DownloadSuccessAppNotRunning, text("IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING")},
    };
    for (const auto& [state, message] : cases) {
        UpdateWindow& window = driver.driveTo(state);
        StatusAnnouncer* announcer = window.controller().stateView()->statusAnnouncer();
        QAccessibleInterface* iface = read(announcer);
        EXPECT_EQ(iface->role(), QAccessible::Notification) << state;
        EXPECT_EQ(iface->text(QAccessible::Name), message) << state;
        // The window is not active here: the notification appears once it is.
        EXPECT_TRUE(announcer->isPending()) << state;
        EXPECT_FALSE(window.window().focusWidget() == announcer) << state;
    }
}

// A notification appears anew for every message, also for the same text twice: screen
// readers speak it when it appears.
TEST_F(AccessibilityTest, AnnouncerAppearsForEveryMessageOfAnActiveWindow) {
    view->show();
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    ASSERT_TRUE(view->isActiveWindow());
    StatusAnnouncer* announcer = view->statusAnnouncer();
    int shows = 0;
    struct ShowCounter : QObject {
        int* count;
        explicit ShowCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            *count += event->type() == QEvent::Show ? 1 : 0;
            return false;
        }
    } counter(&shows);
    announcer->installEventFilter(&counter);
    for (int round = 1; round <= 2; ++round) {
        view->changeStateDescription(text("IDS_CHECK_UPDATE_FAILED"));
        EXPECT_TRUE(announcer->isHidden());  // shown after the focus moves of the refresh
        QCoreApplication::processEvents();
        EXPECT_FALSE(announcer->isHidden());
        EXPECT_EQ(shows, round);
    }
    EXPECT_EQ(announcer->width() * announcer->height(), 0);
    EXPECT_EQ(announcer->focusPolicy(), Qt::NoFocus);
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

    // Keyboard users reach it with Tab and follow it with Space or Enter.
    EXPECT_TRUE(iface->state().focusable);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(view->detailLinkButton(), &press);
    QApplication::sendEvent(view->detailLinkButton(), &release);
    EXPECT_EQ(opened.size(), 2u);
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent enter(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(view->detailLinkButton(), &enter);
    }
    EXPECT_EQ(opened.size(), 4u);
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
