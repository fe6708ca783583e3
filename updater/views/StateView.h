#pragma once

#include "updater/views/StyledText.h"
#include "updater/workflow/ScreenModel.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QUrl;

namespace orv {

class CustomizedLinkButton;
class ImageView;
class ProgressIndicator;
class StatusAnnouncer;
class TextField;

// The update window's main view (470 x 292, origin top left). It shows the logo, the product
// description, the installed version, one state line with an optional warning icon before
// it, the release-notes link and, during a download, a progress bar with two texts. The
// controller hands it the screen of each state (ScreenModel) and the download's progress.
class StateView : public QWidget {
    Q_OBJECT

  public:
    // Text styles of caculateAttributedString().
    enum TextStyle {
        DescriptionStyle = 0,
        LocalVersionStyle = 1,
        DownloadingStyle = 3,
        DownloadProgressStyle = 4,
        StateStyle = 5,
    };

    // Where the background panel is drawn, whatever the view's size.
    static constexpr QRect kPanelRect{105, 15, 345, 210};
    static constexpr int kStateLineX = 125;
    static constexpr int kWarnedStateLineX = 149;
    static constexpr int kLinkGap = 5;
    // Where the path of a package that could not be opened is shown, wrapped anywhere: from
    // the bar's row down over the progress text's.
    static constexpr QRect kPackagePathFrame{147, 132, 290, 44};
    // A longer path grows the frame downwards, at most to here (inside the panel); only a path
    // longer than that scrolls.
    static constexpr int kPackagePathBottom = 221;

    // Shows the logo, the description and an empty version line; the link stands after the empty
    // state line.
    explicit StateView(const QRect& frame, QWidget* parent = nullptr);
    ~StateView() override;

    using QWidget::show;
    // Shows and hides the parts the screen names (hidden first, in the order of
    // ScreenModel::Part), starts the bar's highlight, sets the warning flag, writes the lines it
    // gives and announces the text it names to assistive technology.
    void show(const ScreenModel& screen);
    // Stores the warning flag, shows or hides the warning icon and moves the state line.
    void setWarnningColor(bool warning);
    bool warnningColor() const { return warnningColor_; }
    // Sets the progress bar to `percent` as it stands (no clamping).
    void changeProgress(int percent);

    // State line in its own look (grey, or red with the warning flag); sized to fit, and the
    // link moved to 5 after its end. The text is announced to assistive technology.
    void changeStateDescription(const QString& description);
    void changeProgressDescription(const QString& description);
    // Says that the package could not be opened and where it lies: the warning look, the
    // message in the state line and the full path below it, selectable with mouse and
    // keyboard, in place of the progress bar; the download texts and the link go. Both are
    // announced.
    void showOpenFailure(const QString& path);
    void setVersionInfolink(const QString& link) { versionInfolink_ = link; }
    const QString& versionInfolink() const { return versionInfolink_; }
    // Opens the link address when it is an http or https address; ignores anything else.
    void linkButtonClicked();

    // Writes `text` in a text style into that style's field; other types change nothing.
    void caculateAttributedString(const QString& text, int type);

    // Replaces how addresses are opened (default: the desktop's handler).
    using UrlOpener = std::function<void(const QUrl&)>;
    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }

    ImageView* imageLogo() const { return imageLogo_; }
    ImageView* imageWarnning() const { return imageWarnning_; }
    TextField* appDescription() const { return appDescription_; }
    TextField* appLocalVersion() const { return appLocalVersion_; }
    TextField* appLatestVersion() const { return appLatestVersion_; }
    ProgressIndicator* progressIndicator() const { return progressIndicator_; }
    TextField* updateDescription() const { return updateDescription_; }
    TextField* downloadDescription() const { return downloadDescription_; }
    TextField* downloadProgress() const { return downloadProgress_; }
    CustomizedLinkButton* detailLinkButton() const { return linkButton; }
    StatusAnnouncer* statusAnnouncer() const { return statusAnnouncer_; }
    QPlainTextEdit* packagePath() const { return packagePath_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Under a right-to-left language the view is mirrored: a frame given left to right stands at
    // x' = width - x - frame width. The mapping is its own inverse.
    QRect mirrored(const QRect& frame) const;
    void place(QWidget* part, const QRect& frame);
    QRect logicalGeometry(const QWidget* part) const;
    // Sizes the field to its text, keeping its leading edge.
    void fitInPlace(TextField* field);
    TextField* makeTextField(const char* name, const QRect& frame);
    ImageView* makeImageView(const char* name, const QRect& frame, const QString& image);
    void moveStateLineX(int x);
    // Grows the path's frame to show the whole path.
    void fitPackagePath();
    // Writes the state line as changeStateDescription() does, without announcing it.
    void writeStateLine(const QString& description);

    ImageView* imageLogo_ = nullptr;
    ImageView* imageWarnning_ = nullptr;
    TextField* appDescription_ = nullptr;
    TextField* appLocalVersion_ = nullptr;
    TextField* appLatestVersion_ = nullptr;
    ProgressIndicator* progressIndicator_ = nullptr;
    TextField* updateDescription_ = nullptr;
    TextField* downloadDescription_ = nullptr;
    TextField* downloadProgress_ = nullptr;
    CustomizedLinkButton* linkButton = nullptr;
    bool warnningColor_ = false;
    QString versionInfolink_;

    StatusAnnouncer* statusAnnouncer_ = nullptr;
    QPlainTextEdit* packagePath_ = nullptr;
    UrlOpener urlOpener_;
};

}  // namespace orv
