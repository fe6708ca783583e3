// What assistive technology reads of the update window and of its quit confirmation.
#include "tests/support/QtTestSupport.h"
#include "updater/resources/StringTable.h"
#include "updater/shell/UpdateApplication.h"
#include "updater/shell/UpdateWindow.h"
#include "updater/workflow/UpdateState.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>

#include <functional>

namespace orv {
namespace {

// Each test gets a new, shown window in German, and the controller is driven directly through the
// steps that a check and the buttons would cause.
class WindowAccessibilityTest : public ::testing::Test {
  protected:
    // Widgets need a QApplication first; the suite makes it once, before any SetUp.
    static void SetUpTestSuite() { test::application<QApplication>(); }

    void SetUp() override {
        ASSERT_TRUE(UpdateApplication::prepare(QLocale(QStringLiteral("de_DE"))));
        OrvAboutWindowController::Environment environment;
        // A fixed version keeps the window independent of what is installed on the machine.
        environment.storedVersion = [] { return QStringLiteral("2.1.1620.400"); };
        window_ = std::make_unique<UpdateWindow>(std::move(environment));
        window_->show();
    }

    // Looks the key up in the language now in use, so expected texts follow the locale set in
    // SetUp.
    static QString text(const char* key) {
        return StringTable::currentLanguageDescription(QLatin1String(key));
    }

    std::unique_ptr<UpdateWindow> window_;
};

TEST_F(WindowAccessibilityTest, WindowIsAFrameNamedByItsTranslatedTitleWithTheProductIcon) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&window_->window());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Window);
    // A literal, not text(): a lookup in the same table would also match if the language had not
    // been switched.
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Orv Browser aktualisieren"));
    const QIcon icon = window_->window().windowIcon();
    EXPECT_EQ(icon.pixmap(QSize(32, 32), 1.0).size(), QSize(32, 32));
    // The size is in device pixels: 32 at ratio 2.0 gives 64. QIcon may return less than asked but
    // does not scale up, so this needs a large enough image.
    EXPECT_EQ(icon.pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
}

TEST_F(WindowAccessibilityTest, QuitConfirmationIsATitledAlertWithMessageTextAndTwoButtons) {
    VersionInfo offer;
    offer.setHasNewVersion(true);
    offer.setVersion("2.2.1700.400");
    // The confirmation appears only while a download is under way, so the offer and the install
    // step must come before the cancel.
    window_->controller().finishCheck(offer);
    window_->controller().installButtonPressed();
    ASSERT_EQ(window_->controller().updateState(), StartDownload);
    window_->controller().cancelButtonPressed();
    auto* alert = window_->window().findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);

    EXPECT_EQ(alert->windowTitle(), text("IDS_TITLE"));
    EXPECT_EQ(alert->iconPixmap().deviceIndependentSize(), QSizeF(64, 64));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(alert);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
    EXPECT_EQ(iface->text(QAccessible::Name), text("IDS_WARNNING"));
    // The informative text is read from its label only: as the description too it was spoken
    // twice.
    EXPECT_EQ(iface->text(QAccessible::Description), QString());
    QStringList buttons;
    // Buttons may sit several levels below the alert, so the whole tree is walked; a std::function
    // lets the lambda call itself. Hidden buttons are left out.
    const std::function<void(QAccessibleInterface*)> collect = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (child->role() == QAccessible::Button && !child->state().invisible) {
                buttons << child->text(QAccessible::Name);
            }
            collect(child);
        }
    };
    collect(iface);
    // The order of the buttons depends on the platform's dialog layout, so both lists are sorted
    // before they are compared.
    buttons.sort();
    QStringList expected{text("IDS_WARNNING_QUIT"), text("IDS_WARNNING_CANCEL")};
    expected.sort();
    EXPECT_EQ(buttons, expected);
    // Closes the confirmation before the fixture destroys the window.
    alert->reject();
}

}  // namespace
}  // namespace orv
