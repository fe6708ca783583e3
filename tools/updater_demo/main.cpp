// Walks the update window through a whole update without a screen: starts the updater's window on
// Qt's offscreen platform, prints every state with the texts it shows, presses the action button
// where a person would, and prints what would be opened instead of opening it. What the check
// logs (the verified offer, or why it was refused) is printed too.
#include "updater/shell/LaunchArgument.h"
#include "updater/shell/NetworkOperations.h"
#include "updater/shell/UpdateApplication.h"
#include "updater/shell/UpdateDefaults.h"
#include "updater/shell/UpdateWindow.h"
#include "updater/views/StateView.h"
#include "updater/views/TextField.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

QString shownText(const orv::TextField* field) {
    return field != nullptr && field->isVisible() ? field->stringValue() : QString();
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::optional<std::string> version = orv::LaunchArgument::acceptedVersion(argc, argv);
    if (!version) {
        std::fprintf(stderr, "usage: orv_updater_demo VERSION (containing \".\")\n");
        return 2;
    }
    orv::UpdateDefaults::storeVersion(QString::fromStdString(*version));
    QApplication application(argc, argv);
    // The offscreen platform warns about window operations it does not have; only the updater's
    // own categories (off unless QT_LOGGING_RULES turns them on, except the check's) get through.
    QLoggingCategory::setFilterRules(QStringLiteral("orv.check.info=true"));
    static QtMessageHandler standardHandler = nullptr;
    standardHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context,
                                                const QString& message) {
        if (context.category != nullptr && std::strcmp(context.category, "orv.check") == 0) {
            std::printf("check: %s\n", qPrintable(message));
        } else if (context.category != nullptr && std::strncmp(context.category, "orv.", 4) == 0) {
            standardHandler(type, context, message);
        }
    });
    orv::UpdateApplication::prepare(QLocale());

    int status = 1;
    auto environment =
        orv::OrvAboutWindowController::Environment::system(&orv::linkedNetworkOperations);
    environment.openWithFileManager = [](const QString& path) {
        std::printf("would show the package in the file manager: %s\n", qPrintable(path));
        return true;
    };
    environment.terminate = [&status] {
        status = 0;
        QCoreApplication::quit();
    };
    environment.exitAtOnce = [] { QCoreApplication::quit(); };
    orv::UpdateWindow updateWindow(environment);
    updateWindow.show();

    std::int32_t shown = -1;
    QString lastProgress;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto& controller = updateWindow.controller();
        const orv::StateView* view = controller.stateView();
        const std::int32_t state = controller.updateState();
        const bool changed = state != shown;
        shown = state;
        if (!changed) {
            const QString progress = shownText(view->downloadProgress());
            if (!progress.isEmpty() && progress != lastProgress && sinceProgress.elapsed() >= 100) {
                lastProgress = progress;
                sinceProgress.restart();
                std::printf("  progress: %s\n", qPrintable(progress));
            }
            return;
        }
        std::printf("state %d %s | %s | %s | button \"%s\"%s\n", state, orv::updateStateName(state),
                    qPrintable(shownText(view->appLocalVersion())),
                    qPrintable(shownText(view->updateDescription())),
                    qPrintable(updateWindow.installButton()->text()),
                    updateWindow.installButton()->isEnabled() ? "" : " (disabled)");
        switch (state) {
            case orv::CheckUpdate:
            case orv::DownloadSuccessAppRunning:
            case orv::DownloadSuccessAppNotRunning:
                std::printf("press \"%s\"\n", qPrintable(updateWindow.installButton()->text()));
                QTimer::singleShot(300, updateWindow.installButton(), &QPushButton::click);
                break;
            case orv::CheckFailed:
            case orv::CheckNoNeedUpdate:
            case orv::DownloadFailed:
                QCoreApplication::quit();
                break;
            default:
                break;
        }
    });
    poll.start(20);
    QTimer::singleShot(120000, [] {
        std::printf("gave up after two minutes\n");
        QCoreApplication::quit();
    });
    application.exec();
    return status;
}
