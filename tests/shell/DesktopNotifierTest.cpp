// The window tells of a check or download that ends behind another window through the desktop's
// notification server, on a D-Bus daemon of the test's own; the notification's default action
// brings the window back.
#include "tests/support/QtTestSupport.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/shell/DesktopNotifier.h"
#include "updater/shell/OrvAboutWindowController.h"
#include "updater/versioncheck/VersionInfo.h"
#include "updater/views/StateView.h"
#include "updater/views/TextField.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QPushButton>
#include <QVariantMap>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace orv {
namespace {

// A notification server: records what it is asked to show and answers with ids from 7 on.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Shown {
        uint replaces;
        QString summary;
        QString body;
        QStringList actions;
    };
    std::vector<Shown> shown;

  public slots:
    uint Notify(const QString& /*app*/, uint replaces, const QString& /*icon*/,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& /*hints*/, int /*timeout*/) {
        shown.push_back({replaces, summary, body, actions});
        return static_cast<uint>(6 + shown.size());
    }
};

class DesktopNotifierTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::application<QApplication>(); }

    void SetUp() override {
        // The daemon is this test's child; it ends with the test.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon.waitForStarted());
        ASSERT_TRUE(daemon.waitForReadyRead(10000));
        address = QString::fromLatin1(daemon.readLine().trimmed());
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override {
        for (const char* name : {"server", "client"}) {
            QDBusConnection::disconnectFromBus(QLatin1String(name));
        }
        daemon.kill();
        daemon.waitForFinished();
    }

    QDBusConnection connect(const char* name) const {
        return QDBusConnection::connectToBus(address, QLatin1String(name));
    }
    void startServer() {
        QDBusConnection bus = connect("server");
        ASSERT_TRUE(bus.registerObject(QLatin1String(DesktopNotifier::kPath), &server,
                                       QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService(QLatin1String(DesktopNotifier::kService)));
    }
    void invoke(uint id, const QString& action) const {
        QDBusMessage signal = QDBusMessage::createSignal(
            QLatin1String(DesktopNotifier::kPath), QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("ActionInvoked"));
        signal << id << action;
        QDBusConnection::connectToBus(address, QStringLiteral("server")).send(signal);
    }

    QProcess daemon;
    QString address;
    NotificationServer server;
};

TEST_F(DesktopNotifierTest, WithoutAServerNothingIsSent) {
    DesktopNotifier notifier(connect("client"));
    EXPECT_FALSE(notifier.notify(QStringLiteral("Orv Browser Update"), QStringLiteral("text")));
}

TEST_F(DesktopNotifierTest, ShowsReplacesAndReportsItsDefaultAction) {
    startServer();
    DesktopNotifier notifier(connect("client"));
    int activations = 0;
    QObject::connect(&notifier, &DesktopNotifier::activated, [&activations] { ++activations; });

    ASSERT_TRUE(notifier.notify(QStringLiteral("Orv Browser Update"),
                                QStringLiteral("Your browser is up to date.")));
    ASSERT_TRUE(test::processEventsUntil([this] { return server.shown.size() == 1; }));
    EXPECT_EQ(server.shown[0].summary, "Orv Browser Update");
    EXPECT_EQ(server.shown[0].body, "Your browser is up to date.");
    EXPECT_EQ(server.shown[0].replaces, 0u);
    EXPECT_TRUE(server.shown[0].actions.contains(QStringLiteral("default")));

    // Another notification's action, or another action, is not ours.
    invoke(99, QStringLiteral("default"));
    invoke(7, QStringLiteral("other"));
    invoke(7, QStringLiteral("default"));
    ASSERT_TRUE(test::processEventsUntil([&activations] { return activations > 0; }));
    EXPECT_EQ(activations, 1);

    ASSERT_TRUE(notifier.notify(QStringLiteral("Orv Browser Update"), QStringLiteral("next")));
    ASSERT_TRUE(test::processEventsUntil([this] { return server.shown.size() == 2; }));
    EXPECT_EQ(server.shown[1].replaces, 7u);
}

// A check or a download that ends while the window is not active is told at once, and choosing
// the notification brings the window to the front; a check that ends in the active window is not
// told.
TEST_F(DesktopNotifierTest, ACheckOrADownloadEndingBehindAnotherWindowIsNotified) {
    startServer();
    ASSERT_TRUE(TranslationLoader::install(QLocale(QStringLiteral("en_US"))));
    QWidget window;
    QPushButton cancel(&window);
    QPushButton install(&window);
    window.resize(470, 292);
    OrvAboutWindowController::Environment environment;
    environment.storedVersion = [] { return QStringLiteral("2.1.1620.400"); };
    environment.notificationBus = [this] { return connect("client"); };
    OrvAboutWindowController controller(&window, &cancel, &install, std::move(environment));
    controller.awakeFromNib();
    window.show();
    ASSERT_FALSE(window.isActiveWindow());

    controller.finishCheck(VersionInfo());
    ASSERT_TRUE(test::processEventsUntil([this] { return server.shown.size() == 1; }));
    EXPECT_EQ(server.shown[0].body.toStdString(), "Your browser is up to date.");

    // Choosing the notification brings the window to the front.
    invoke(7, QStringLiteral("default"));
    ASSERT_TRUE(test::processEventsUntil([&window] { return window.isActiveWindow(); }));
    VersionInfo failed;
    failed.setIsConnectionError(true);
    controller.finishCheck(failed);
    test::processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(server.shown.size(), 1u);

    // A download that ends while another window is in front is told as well, with the text the
    // window shows for it.
    VersionInfo offer;
    offer.setHasNewVersion(true);
    controller.finishCheck(offer);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test::processEventsUntil([&other] { return other.isActiveWindow(); }));
    controller.finishPackage(QStringLiteral("/downloads/OrvBrowser-2.2.pkg"));
    controller.finishDownload(true);
    ASSERT_TRUE(test::processEventsUntil([this] { return server.shown.size() == 2; }));
    EXPECT_EQ(server.shown[1].body, controller.stateView()->updateDescription()->stringValue());
    EXPECT_FALSE(server.shown[1].body.isEmpty());
    EXPECT_EQ(server.shown[1].replaces, 7u);
    TranslationLoader::uninstall();
}

}  // namespace
}  // namespace orv

#include "DesktopNotifierTest.moc"
