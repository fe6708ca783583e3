#pragma once

#include "updater/services/download/DownloadObserver.h"
#include "updater/services/pipe/PipeObserver.h"
#include "updater/services/tasks/OperationQueue.h"
#include "updater/services/tasks/ReportTarget.h"
#include "updater/shell/FirstPaintGate.h"
#include "updater/shell/NetworkModule.h"
#include "updater/versioncheck/CheckObserver.h"
#include "updater/versioncheck/VersionInfo.h"
#include "updater/workflow/UpdateState.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orv {

class DesktopNotifier;
class StateView;

// Drives the update window: runs the checks, the downloads and the pipe listener on its operation
// queue, receives their reports on the main thread and keeps the workflow state.
class OrvAboutWindowController : public QObject,
                                 public CheckObserver,
                                 public DownloadObserver,
                                 public PipeObserver {
    Q_OBJECT
  public:
    // What the controller asks of the world; tests replace parts of it.
    struct Environment {
        std::function<std::unique_ptr<Operation>(ReportTarget<CheckObserver> observer,
                                                 const std::string& version)>
            makeCheckOperation;
        // A download of the record's package, verified against the record.
        std::function<std::unique_ptr<Operation>(ReportTarget<DownloadObserver> observer,
                                                 const VersionInfo& record)>
            makeDownloadOperation;
        std::function<std::unique_ptr<Operation>(ReportTarget<PipeObserver> observer)>
            makePipeListener;
        std::function<bool()> isBrowserRunning;
        std::function<std::int32_t()> currentTime;
        std::function<QString()> storedVersion;
        std::function<bool(const QString& path)> openWithFileManager;
        // Tells `done`, later, whether the default application took the package; `context` ends
        // the attempt when it goes.
        std::function<void(const QString& path, QObject* context, std::function<void(bool)> done)>
            openWithDefaultApplication;
        // Cancel outside a download: ends the event loop without asking; the process then exits
        // with status 0 once the queue has stopped.
        std::function<void()> exitAtOnce;
        std::function<void()> terminate;  // the application's normal termination
        // The bus whose notification server tells of a check or download that ends while the
        // window is not active; none: the window tells it when it is next active.
        std::function<QDBusConnection()> notificationBus;

        // The check and the download come from `network`.
        static Environment system(NetworkSource network = &NetworkModule::operations);
    };

    // Creates the queue and starts the pipe listener.
    OrvAboutWindowController(QWidget* window, QPushButton* cancelButton, QPushButton* installButton,
                             Environment environment = Environment::system(),
                             QObject* parent = nullptr);
    ~OrvAboutWindowController() override;

    // Builds the view, shows the first states, queues the first check and places the window.
    void awakeFromNib();

    void readFromPipe();
    // Queues a check unless one is still running.
    void checkVersion();
    void freshStateView();
    void ResizeBtnPosition();

    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }

    std::int32_t updateState() const { return updateState_; }
    StateView* stateView() const { return stateView_; }
    const std::optional<VersionInfo>& info() const { return info_; }
    const QString& destinationPackage() const { return destinationPackage_; }

    // CheckObserver
    void finishCheck(const VersionInfo& info) override;
    // PipeObserver
    void finishReadPipe(const QString& message) override;
    // DownloadObserver
    void finishPackage(const QString& path) override;
    void finishDownload(bool completed) override;
    // Moves the bar and remakes the progress line, at every report: the download sends only
    // reports that change them (ProgressPacing).
    void refreshUpdate(int percentage) override;
    void startTransfer(int percentage) override;

  public slots:
    void installButtonPressed();
    void cancelButtonPressed();
    void alertDidEnd(int returnCode);

  protected:
    // Closing the window (title bar, Ctrl+W) asks where Cancel asks, unless the application
    // is quitting.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static QString text(const char* key);
    void showQuitConfirmation();
    void raiseWindow();
    // A desktop notification of the state line, when the window is not the active one.
    void notifyIfInactive();
    void placeWindow();
    // The enabled action button has the focus; else Cancel.
    void focusActionButton();
    void finishInstall(bool opened);

    QPointer<QWidget> window_;
    Environment environment_;
    StateView* stateView_ = nullptr;       // owned by the window's content view
    DesktopNotifier* notifier_ = nullptr;  // owned by this controller
    OperationQueue queue_;
    FirstPaintGate* firstPaint_ = nullptr;  // owned by this controller
    QString localVersion_;
    QString destinationPackage_;
    std::int32_t downloadStartTime_ = 0;
    std::int32_t keptPercentage_ = 0;  // of the package, received before the current transfer
    std::optional<VersionInfo> info_;
    QPointer<QPushButton> cancelButton_;
    QPointer<QPushButton> installButton_;
    std::int32_t updateState_ = BeforeCheck;
    bool checkRunning_ = false;
    bool quitting_ = false;
};

}  // namespace orv
