/*
 * Keeps the update window in step with the workflow state in updateState_. Button presses, pipe
 * messages and reports from queued operations change that state or start work, and freshStateView
 * turns state, record and local version into what the window shows. A check leaves its record in
 * info_, which a later download takes; the package's path must arrive through finishPackage before
 * finishDownload for the download to count. The constructor connects the events and starts the
 * listener; awakeFromNib then builds the view and begins the first check.
 */
#include "updater/shell/OrvAboutWindowController.h"

#include "updater/resources/ImageStore.h"
#include "updater/resources/StringTable.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/shell/DesktopNotifier.h"
#include "updater/shell/DownloadProgressText.h"
#include "updater/shell/WindowFrame.h"
#include "updater/shell/WindowLayout.h"
#include "updater/views/BidiText.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/StateView.h"
#include "updater/views/TextField.h"
#include "updater/workflow/Screen.h"
#include "updater/workflow/StatePresentation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace orv {

namespace {
// The alert's code for Quit; the other button reports one more, 1001, which alertDidEnd ignores.
constexpr int kQuitReturnCode = 1000;
constexpr int kAlertIconSize = 64;
}  // namespace

OrvAboutWindowController::OrvAboutWindowController(QWidget* window, QPushButton* cancelButton,
                                                   QPushButton* installButton,
                                                   Environment environment, QObject* parent)
    : QObject(parent),
      window_(window),
      environment_(std::move(environment)),
      cancelButton_(cancelButton),
      installButton_(installButton) {
    // The check's network set-up waits for the window's first frame.
    firstPaint_ = new FirstPaintGate(window_, FirstPaintGate::kLatest, this);
    if (cancelButton_) {
        connect(cancelButton_, &QPushButton::clicked, this,
                &OrvAboutWindowController::cancelButtonPressed);
    }
    if (installButton_) {
        connect(installButton_, &QPushButton::clicked, this,
                &OrvAboutWindowController::installButtonPressed);
    }
    if (window_) {
        window_->installEventFilter(this);
    }
    // Installed on the application, the filter sees the events of every object on this thread,
    // hence the comparisons of `watched` in eventFilter. The application's own Quit event can be
    // caught this way before its windows are asked to close.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
    // Comes last because a pipe message may lead to checkVersion, which needs firstPaint_ to
    // exist.
    readFromPipe();
}

// The filter sits on both the application and the window. Qt asks the application's filters first,
// and returning true there stops the event, so one attempt to close opens one alert and not two.
bool OrvAboutWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        quitting_ = true;  // the application closes its windows next
    } else if (event->type() == QEvent::Close && watched == window_ && !quitting_ &&
               StatePresentation::of(updateState_).cancelAction ==
                   StatePresentation::CancelAction::ConfirmQuit) {
        // An ignored close event makes QWidget::close give up, so the window stays open while the
        // alert asks.
        event->ignore();
        showQuitConfirmation();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

OrvAboutWindowController::~OrvAboutWindowController() {
    // The operations report to this object, so they must have stopped before its members and the
    // observer bases are destroyed.
    queue_.cancelAllAndWait();
}

QString OrvAboutWindowController::text(const char* key) {
    return StringTable::currentLanguageDescription(QString::fromLatin1(key));
}

void OrvAboutWindowController::awakeFromNib() {
    info_.reset();
    // A null string stands for no known installed version and differs from an empty one:
    // freshStateView passes null on as nullopt. It has to be read before checkVersion, which hands
    // it to the check.
    localVersion_ = environment_.storedVersion ? environment_.storedVersion() : QString();

    QWidget* content = window_;
    if (window_) {
        window_->setLayoutDirection(TranslationLoader::installedDirection());
    }
    stateView_ = new StateView(QRect(0, 0, 470, 292), content);
    stateView_->show();
    // The view lies over the buttons' area but draws nothing there; keep the buttons clickable.
    for (QPushButton* button : {cancelButton_.data(), installButton_.data()}) {
        if (button) {
            button->raise();
        }
    }
    // Tab goes through the window as it reads: the link, the path, Cancel, the action.
    QWidget* previous = stateView_->detailLinkButton();
    // `previous` moves on only past widgets that exist, so a missing one is skipped without
    // breaking the chain. With no Cancel button, the path is followed directly by the install
    // button.
    for (QWidget* next : std::initializer_list<QWidget*>{
             stateView_->packagePath(), cancelButton_.data(), installButton_.data()}) {
        if (next) {
            QWidget::setTabOrder(previous, next);
            previous = next;
        }
    }

    if (environment_.notificationBus && !notifier_) {
        notifier_ = new DesktopNotifier(environment_.notificationBus(), this);
        connect(notifier_, &DesktopNotifier::activated, this,
                &OrvAboutWindowController::raiseWindow);
    }

    updateState_ = BeforeCheck;
    freshStateView();
    checkVersion();
    updateState_ = StartCheck;
    freshStateView();

    if (!window_) {
        return;
    }
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->setWindowTitle(text("IDS_TITLE"));
    placeWindow();
}

void OrvAboutWindowController::placeWindow() {
    // Placed from the size of its frame, before it is first shown, so that it does not jump.
    const QMargins frame = WindowFrame::margins(window_);
    const QSize windowSize = window_->size().grownBy(frame);
    const QScreen* screen = window_->screen();
    // Without a screen the layout is given a size of 0 by 0.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(0, 0);
    const WindowLayout::Point topLeft = WindowLayout::frameTopLeft(
        screenSize.width(), screenSize.height(), windowSize.width(), windowSize.height());
    // The client area goes inside the frame; the window manager adds the frame around it.
    const QPoint client(static_cast<int>(topLeft.x) + frame.left(),
                        static_cast<int>(topLeft.y) + frame.top());
    window_->setGeometry(QRect(client, window_->size()));
}

void OrvAboutWindowController::readFromPipe() {
    if (environment_.makePipeListener) {
        queue_.addOperation(environment_.makePipeListener(this));
    }
}

void OrvAboutWindowController::checkVersion() {
    // One check at a time: the running one's result answers whoever asked meanwhile.
    if (checkRunning_ || !environment_.makeCheckOperation) {
        return;
    }
    // Set before the operation reaches the queue, so a request that comes while the first frame is
    // still awaited is dropped too. Only finishCheck clears it, so each check has to end in that
    // report for another one to start.
    checkRunning_ = true;
    // A lambda that held the unique_ptr itself could not be copied; the shared pointer around it
    // makes the capture copyable. The operation is moved out when the lambda runs, so the lambda
    // must run once only: a second run would queue an empty pointer.
    auto check = std::make_shared<std::unique_ptr<Operation>>(
        environment_.makeCheckOperation(this, localVersion_.toStdString()));
    firstPaint_->run([this, check] { queue_.addOperation(std::move(*check)); });
}

// The record is stored whatever the outcome, and a connection error is looked at before the
// question of a new version. The link text is set before freshStateView, and notifyIfInactive
// comes last because it sends the state line that freshStateView has just written.
void OrvAboutWindowController::finishCheck(const VersionInfo& info) {
    checkRunning_ = false;
    info_ = info;
    if (info.isConnectionError()) {
        updateState_ = CheckFailed;
    } else if (info.hasNewVersion()) {
        if (stateView_) {
            stateView_->setVersionInfolink(QString::fromStdString(info.description()));
        }
        updateState_ = CheckUpdate;
    } else {
        updateState_ = CheckNoNeedUpdate;
    }
    freshStateView();
    notifyIfInactive();
}

void OrvAboutWindowController::notifyIfInactive() {
    if (notifier_ == nullptr || window_ == nullptr || window_->isActiveWindow() ||
        stateView_ == nullptr) {
        return;
    }
    notifier_->notify(text("IDS_TITLE"), stateView_->updateDescription()->stringValue());
}

void OrvAboutWindowController::finishReadPipe(const QString& /*message*/) {
    // Only the states listed here start a new check. In the others, such as during a download or
    // with an update on offer, the message just brings the window forward, so work under way is
    // not disturbed. The state is left as it is: the window shows the earlier result until
    // finishCheck replaces it.
    switch (updateState_) {
        case BeforeCheck:
        case CheckFailed:
        case CheckNoNeedUpdate:
        case DownloadFailed:
            checkVersion();
            break;
        default:
            break;
    }
    raiseWindow();
}

void OrvAboutWindowController::raiseWindow() {
    if (!window_) {
        return;
    }
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    // The hint goes to the existing native window: changing the widget's flags would replace that
    // window, leaving an open sheet behind, attached to the old one.
    window_->overrideWindowFlags(window_->windowFlags() | Qt::WindowStaysOnTopHint);
    // Before the window is first shown there may be no native window; the flags overridden above
    // then apply when show() creates it.
    if (QWindow* handle = window_->windowHandle()) {
        handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    // An open sheet stays in front of the window, with the keyboard focus.
    QWidget* sheet = QApplication::activeModalWidget();
    // The active modal widget belongs to the whole application, so it is raised only when it is a
    // child of this window.
    if (sheet != nullptr && sheet != window_ && sheet->parentWidget() == window_) {
        sheet->raise();
        sheet->activateWindow();
    }
}

void OrvAboutWindowController::finishPackage(const QString& path) {
    // Only stored here; finishDownload, which must come afterwards, decides whether the download
    // succeeded.
    destinationPackage_ = path;
}

void OrvAboutWindowController::finishDownload(bool completed) {
    if (!completed) {
        updateState_ = DownloadFailed;
    } else {
        // When nobody can tell whether the browser runs, it is taken to be running.
        const bool running = environment_.isBrowserRunning ? environment_.isBrowserRunning() : true;
        updateState_ = running ? DownloadSuccessAppRunning : DownloadSuccessAppNotRunning;
        // The download verified the package against the record before it delivered the path.
        const bool verified = info_ && !destinationPackage_.isEmpty();
        // A download that reports completion without having delivered a path, or with no record to
        // go by, ends as failed. The Install action therefore does not start from an empty path.
        if (!verified) {
            updateState_ = DownloadFailed;
        }
    }
    freshStateView();
    notifyIfInactive();
}

void OrvAboutWindowController::refreshUpdate(int percentage) {
    const std::int32_t now = environment_.currentTime ? environment_.currentTime() : 0;
    const std::uint64_t size = info_ ? info_->size() : 0;
    // A negative percentage means that the response gave no total. With a size in the record,
    // progressLine still gets the negative value together with that size; only when both are
    // missing is there no line to make, and the bar stays at 0.
    if (percentage < 0 && size == 0) {
        // Neither the response nor the record tells how much is coming.
        if (stateView_) {
            stateView_->changeProgress(0);
            stateView_->changeProgressDescription(text("IDS_DOWNLOAD_SIZE_UNKNOWN"));
        }
        return;
    }
    const DownloadProgressText::Line line = DownloadProgressText::progressLine(
        percentage, size, downloadStartTime_, now, text("IDS_DOWNLOAD_REST_TIME").toStdString(),
        text("IDS_DOWNLOAD_TIME_UNIT").toStdString(),
        text("IDS_DOWNLOAD_SHORT_TIME_UNIT").toStdString(), keptPercentage_);
    if (stateView_) {
        stateView_->changeProgress(line.percent);
        // The amounts after the separator read left to right in any language.
        QString description = QString::fromStdString(line.text);
        // indexOf gives -1 when the separator is absent, so `amounts` becomes 0 and the whole line
        // is isolated. With the separator at index 5, `amounts` is 6: the first six characters,
        // separator included, keep the language's direction and the rest is isolated.
        const qsizetype amounts = description.indexOf(QChar(0xFF0D)) + 1;
        description = description.left(amounts) + BidiText::isolated(description.mid(amounts));
        stateView_->changeProgressDescription(description);
    }
}

void OrvAboutWindowController::startTransfer(int percentage) {
    // A transfer that resumes at 40 keeps 40 for progressLine; a negative value counts as nothing
    // kept.
    keptPercentage_ = std::max(percentage, 0);
}

void OrvAboutWindowController::freshStateView() {
    const std::optional<std::string> localVersion =
        localVersion_.isNull() ? std::nullopt : std::optional(localVersion_.toStdString());
    const ScreenModel model =
        screen(updateState_, info_ ? info_->version() : std::string(), localVersion);
    if (stateView_) {
        stateView_->show(model);
    }
    if (cancelButton_) {
        cancelButton_->setText(text(model.cancelTitleId));
    }
    if (installButton_) {
        // A null title or an unset installEnabled means that the state has no say, and the button
        // keeps what it had. A button disabled by finishInstall thus stays disabled until a model
        // enables it explicitly.
        if (model.installTitleId != nullptr) {
            installButton_->setText(text(model.installTitleId));
        }
        if (model.installEnabled) {
            installButton_->setEnabled(*model.installEnabled);
        }
    }
    // The order matters: the buttons are measured from their new titles, and the focus depends on
    // whether the install button is now enabled.
    ResizeBtnPosition();
    focusActionButton();
}

void OrvAboutWindowController::focusActionButton() {
    QPushButton* target = installButton_ && installButton_->isEnabled() ? installButton_.data()
                                                                        : cancelButton_.data();
    if (target) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

// Each button is first fitted to its title, then the layout places both from the resulting widths.
// Only x and width come from the layout; y and height stay as adjustSize left them. The frames are
// worked out left to right and mirrored across the content width for right-to-left languages.
void OrvAboutWindowController::ResizeBtnPosition() {
    if (installButton_) {
        installButton_->adjustSize();
    }
    if (cancelButton_) {
        cancelButton_->adjustSize();
    }
    const QRect install = installButton_ ? installButton_->geometry() : QRect();
    const QRect cancel = cancelButton_ ? cancelButton_->geometry() : QRect();
    const int contentWidth = window_ ? window_->width() : 0;
    WindowLayout::ButtonFrames frames =
        WindowLayout::buttonFrames(contentWidth, install.width(), cancel.width());
    if (window_ && window_->isRightToLeft()) {
        frames = WindowLayout::mirrored(frames, contentWidth);
    }
    if (installButton_) {
        installButton_->setGeometry(static_cast<int>(frames.installX), install.y(),
                                    static_cast<int>(frames.installWidth), install.height());
    }
    if (cancelButton_) {
        cancelButton_->setGeometry(static_cast<int>(frames.cancelX), cancel.y(),
                                   static_cast<int>(frames.cancelWidth), cancel.height());
    }
}

void OrvAboutWindowController::installButtonPressed() {
    switch (StatePresentation::of(updateState_).installAction) {
        case StatePresentation::InstallAction::StartDownload:
            // The time and the kept percentage are reset before the operation is queued, since
            // refreshUpdate works out the progress line from both. A retry would otherwise count
            // from the earlier attempt.
            downloadStartTime_ = environment_.currentTime ? environment_.currentTime() : 0;
            keptPercentage_ = 0;
            destinationPackage_.clear();  // only this attempt's verified package counts
            if (environment_.makeDownloadOperation) {
                queue_.addOperation(
                    environment_.makeDownloadOperation(this, info_ ? *info_ : VersionInfo()));
            }
            updateState_ = StartDownload;
            freshStateView();
            break;
        case StatePresentation::InstallAction::Install:
            updateState_ = Installing;
            if (window_) {
                window_->raise();
            }
            // The file manager is tried first and answers at once; only if it is absent or refuses
            // does the default application get the package, with its answer coming later. With
            // neither available the attempt ends as a failure, so each path reaches finishInstall.
            if (environment_.openWithFileManager &&
                environment_.openWithFileManager(destinationPackage_)) {
                finishInstall(true);
            } else if (environment_.openWithDefaultApplication) {
                if (installButton_) {
                    installButton_->setEnabled(false);  // while the desktop looks for a program
                }
                environment_.openWithDefaultApplication(
                    destinationPackage_, this, [this](bool opened) { finishInstall(opened); });
            } else {
                finishInstall(false);
            }
            break;
        case StatePresentation::InstallAction::None:
            break;
    }
}

void OrvAboutWindowController::finishInstall(bool opened) {
    if (opened) {
        if (environment_.terminate) {
            environment_.terminate();
        }
        return;
    }
    // Nothing took the package: the window stays and says where it is; Cancel ends the run.
    if (installButton_) {
        installButton_->setEnabled(false);
    }
    if (stateView_) {
        stateView_->showOpenFailure(destinationPackage_);
    }
    // With the install button disabled above, the focus goes to Cancel, so the keyboard still
    // reaches a usable button.
    focusActionButton();
}

void OrvAboutWindowController::cancelButtonPressed() {
    // The state alone decides, through the same cancelAction that eventFilter consults when the
    // window is closed. Both ways out therefore ask in the same states.
    switch (StatePresentation::of(updateState_).cancelAction) {
        case StatePresentation::CancelAction::ExitAtOnce:
            if (environment_.exitAtOnce) {
                environment_.exitAtOnce();
            }
            break;
        case StatePresentation::CancelAction::ConfirmQuit:
            showQuitConfirmation();
            break;
        case StatePresentation::CancelAction::None:
            break;
    }
}

void OrvAboutWindowController::showQuitConfirmation() {
    auto* alert = new QMessageBox(window_);
    alert->setObjectName("quitConfirmation");
    // The alert deletes itself when closed, so no pointer to it is kept.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setLayoutDirection(window_ ? window_->layoutDirection()
                                      : TranslationLoader::installedDirection());
    alert->setWindowTitle(text("IDS_TITLE"));
    // An informational alert shows the product icon, drawn for 1x and 2x.
    alert->setIconPixmap(ImageStore::productIcon().pixmap(QSize(kAlertIconSize, kAlertIconSize),
                                                          alert->devicePixelRatio()));
    alert->setText(text("IDS_WARNNING"));
    alert->setInformativeText(text("IDS_WARNNING_MESSAGE"));
    QPushButton* quit = alert->addButton(text("IDS_WARNNING_QUIT"), QMessageBox::AcceptRole);
    QPushButton* stay = alert->addButton(text("IDS_WARNNING_CANCEL"), QMessageBox::RejectRole);
    // Escape counts as staying, while Enter takes the default button, Quit.
    alert->setEscapeButton(stay);
    alert->setDefaultButton(quit);
    alert->setWindowModality(Qt::WindowModal);
    connect(alert, &QMessageBox::buttonClicked, this, [this, quit](QAbstractButton* button) {
        alertDidEnd(button == quit ? kQuitReturnCode : kQuitReturnCode + 1);
    });
    // Returns at once instead of running a nested event loop: a download goes on and its reports
    // still arrive while the question is open. The answer comes through the connection above.
    alert->open();
}

void OrvAboutWindowController::alertDidEnd(int returnCode) {
    if (returnCode == kQuitReturnCode && environment_.terminate) {
        // Set before terminating, so that the close event this may cause passes eventFilter
        // instead of raising the same question again.
        quitting_ = true;
        environment_.terminate();
    }
}

}  // namespace orv
