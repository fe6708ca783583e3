/*
 * Builds the panel of the updater window and changes it to follow the state of an update. A screen
 * model goes through show(), which sets visibility, warning state and texts and then announces one
 * of them; progress and single texts come in through the change methods, and showOpenFailure()
 * switches to a message with a selectable path. Positions are written as left-to-right frames and
 * pass through place() and logicalGeometry(), which convert to and from the real geometry.
 * warnningColor_ is shared state: the state line takes its colour and start from it, so it has to
 * be set before the text is written.
 */
#include "updater/views/StateView.h"

#include "updater/resources/ImageStore.h"
#include "updater/resources/StringTable.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/views/BidiText.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/DetailLink.h"
#include "updater/views/ImageView.h"
#include "updater/views/NinePartImage.h"
#include "updater/views/ProgressIndicator.h"
#include "updater/views/StatusAnnouncer.h"
#include "updater/views/TextField.h"
#include "updater/views/ViewAccessibility.h"
#include "updater/views/ViewStyle.h"

#include <QDesktopServices>
#include <QPainter>
#include <QPlainTextEdit>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>

namespace orv {

namespace {

// Same order as NinePartImage::Pieces, because paintEvent() copies the pieces by index.
const char* const kPanelPieceNames[9] = {
    "view_background_left_top.png",      "view_background_center_top.png",
    "view_background_right_top.png",     "view_background_left_center.png",
    "view_background_center_center.png", "view_background_right_center.png",
    "view_background_left_bottom.png",   "view_background_center_bottom.png",
    "view_background_right_bottom.png",
};

QString text(const char* key) {
    return StringTable::currentLanguageDescription(QLatin1String(key));
}

// The line's texts run together, the value kept in its own reading order.
QString text(const ScreenText& line) {
    QString joined = text(line.id);
    // The value appears only together with a suffix; without one the line is the text of its id
    // alone.
    if (line.suffixId != nullptr) {
        joined += BidiText::isolated(QString::fromStdString(line.value)) + text(line.suffixId);
    }
    return joined;
}

}  // namespace

StateView::StateView(const QRect& frame, QWidget* parent)
    : QWidget(parent), urlOpener_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    ViewAccessibility::install();
    setObjectName(QStringLiteral("stateView"));
    // Must come before the first place(): mirrored() computes from the view's width.
    setGeometry(frame);
    // Frames below are given left to right; under a right-to-left language place() mirrors them.
    setLayoutDirection(TranslationLoader::installedDirection());

    // Created back to front; the link button comes last and stands in front.
    imageLogo_ =
        makeImageView("imageLogo", QRect(25, 15, 60, 54), QStringLiteral("product_logo.png"));
    appDescription_ = makeTextField("appDescription", QRect(125, 30, 273, 40));
    appLocalVersion_ = makeTextField("appLocalVersion", QRect(125, 60, 273, 20));
    appLatestVersion_ = makeTextField("appLatestVersion", QRect(125, 112, 200, 20));

    progressIndicator_ = new ProgressIndicator(this);
    progressIndicator_->setObjectName(QStringLiteral("progressIndicator"));
    place(progressIndicator_, QRect(127, 135, 230, 12));
    // A new bar is indeterminate, which paints it full whatever its value.
    progressIndicator_->setIndeterminate(false);
    // Cuts the height from the 12 given above to kThickness, 10.
    progressIndicator_->sizeToFit();
    place(progressIndicator_, QRect(QPoint(127, 135), progressIndicator_->size()));
    progressIndicator_->setMinValue(0.0);
    progressIndicator_->setMaxValue(100.0);
    progressIndicator_->setDoubleValue(0.0);

    updateDescription_ = makeTextField("updateDescription", QRect(125, 112, 273, 20));
    imageWarnning_ =
        makeImageView("imageWarnning", QRect(125, 112, 16, 15), QStringLiteral("warnning.png"));
    downloadDescription_ = makeTextField("downloadDescription", QRect(125, 112, 273, 20));
    downloadProgress_ = makeTextField("downloadProgress", QRect(125, 156, 273, 20));

    // These two texts are written once here; the other lines get theirs later, through show() or
    // the change methods.
    caculateAttributedString(text("IDS_APP_DESCRIPTION"), DescriptionStyle);
    caculateAttributedString(text("IDS_DOWNLOADING_DESCRIPTION"), DownloadingStyle);
    // Has to follow the line above, which fills the field the name is read from.
    progressIndicator_->setAccessibleName(downloadDescription_->stringValue());

    // Hidden at the start; show() turns on those that a screen marks as Show.
    for (QWidget* part : std::initializer_list<QWidget*>{progressIndicator_, appLatestVersion_,
                                                         downloadDescription_, downloadProgress_,
                                                         updateDescription_, imageWarnning_}) {
        part->hide();
    }
    fitInPlace(updateDescription_);

    const QRect u = logicalGeometry(updateDescription_);
    linkButton = new CustomizedLinkButton(this);
    linkButton->setObjectName(QStringLiteral("linkButton"));
    linkButton->setAttributedTitle({text("IDS_VERSION_DETAIL_TITLE"), ViewStyle::arialFont(11),
                                    colorFromRGBA(ViewStyle::kLinkColor), true});
    linkButton->resize(100, u.height() + 1);
    linkButton->sizeToFit();
    // The link starts where the state line ends. writeStateLine() later changes only its x and
    // keeps the y set here.
    place(linkButton, QRect(QPoint(u.x() + u.width(), u.y() - 1), linkButton->size()));
    linkButton->setChecked(false);
    connect(linkButton, &QAbstractButton::clicked, this, [this] { linkButtonClicked(); });
    linkButton->raise();

    statusAnnouncer_ = new StatusAnnouncer(this);
    statusAnnouncer_->setObjectName(QStringLiteral("statusAnnouncer"));

    packagePath_ = new QPlainTextEdit(this);
    packagePath_->setObjectName(QStringLiteral("packagePath"));
    place(packagePath_, kPackagePathFrame);
    packagePath_->setReadOnly(true);
    // After setReadOnly(), which sets the interaction flags itself and would drop the selection by
    // keyboard.
    packagePath_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    packagePath_->setTabChangesFocus(true);
    packagePath_->setFrameShape(QFrame::NoFrame);
    packagePath_->setWordWrapMode(QTextOption::WrapAnywhere);  // a path has no spaces
    packagePath_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    packagePath_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    packagePath_->document()->setDocumentMargin(2);
    packagePath_->setFont(ViewStyle::userFont(12));
    QPalette pathPalette = packagePath_->palette();
    // The panel shows through the field, and the text is black because that panel is light under a
    // dark desktop theme too.
    pathPalette.setColor(QPalette::Base, Qt::transparent);
    pathPalette.setColor(QPalette::Text, Qt::black);
    packagePath_->setPalette(pathPalette);
    packagePath_->hide();

    versionInfolink_.clear();
    warnningColor_ = false;
}

StateView::~StateView() = default;

TextField* StateView::makeTextField(const char* name, const QRect& frame) {
    // The view is the Qt parent and deletes the field with itself.
    auto* field = new TextField(this);
    field->setObjectName(QLatin1String(name));
    place(field, frame);
    // The fields' own text colour is the control text colour of a light window, whatever the
    // desktop theme: the panel behind them is always light.
    field->setOwnTextColor(Qt::black);
    return field;
}

ImageView* StateView::makeImageView(const char* name, const QRect& frame, const QString& image) {
    auto* view = new ImageView(this);
    view->setObjectName(QLatin1String(name));
    place(view, frame);
    view->setImageName(image);
    return view;
}

QRect StateView::mirrored(const QRect& frame) const {
    if (!isRightToLeft()) {
        return frame;
    }
    // Its own inverse, which is why place() and logicalGeometry() can share it: in a view 400
    // wide, x 125 with width 200 becomes 400 - 125 - 200 = 75, and 75 turns back into 125.
    return {width() - frame.x() - frame.width(), frame.y(), frame.width(), frame.height()};
}

void StateView::place(QWidget* part, const QRect& frame) {
    part->setGeometry(mirrored(frame));
}

QRect StateView::logicalGeometry(const QWidget* part) const {
    return mirrored(part->geometry());
}

void StateView::fitInPlace(TextField* field) {
    // The logical start is remembered because a new width moves it when mirrored. In a view 400
    // wide, a line at 125 with width 273 really stands at 2; shrunk to 100 it must go to 400 - 125
    // - 100 = 175 to keep its leading edge.
    const QPoint start = logicalGeometry(field).topLeft();
    field->sizeToFit();
    place(field, QRect(start, field->size()));
}

void StateView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    NinePartImage::Pieces pieces;
    for (int i = 0; i < 9; ++i) {
        // Looked up at each paint for the device's pixel ratio, so the panel follows a move to a
        // screen of another density.
        pieces[static_cast<size_t>(i)] =
            ImageStore::imageNamed(QLatin1String(kPanelPieceNames[i]), ratio);
    }
    NinePartImage::draw(painter, mirrored(kPanelRect), pieces);
}

void StateView::moveStateLineX(int x) {
    // Only x is mirrored, so the widget's real y and size can be used as they are, while x is a
    // logical position.
    place(updateDescription_,
          QRect(QPoint(x, updateDescription_->y()), updateDescription_->size()));
}

void StateView::show(const ScreenModel& screen) {
    // In the order of ScreenModel::Part.
    const std::array<QWidget*, ScreenModel::kPartCount> parts = {
        progressIndicator_, appLatestVersion_,  downloadDescription_, downloadProgress_,
        linkButton,         updateDescription_, imageWarnning_,       appLocalVersion_};
    // Hiding comes first because several parts share a place, such as the three text lines at y
    // 112: the old one is gone before the new one appears. A part marked with neither value keeps
    // its visibility.
    for (const auto visibility : {ScreenModel::Visibility::Hide, ScreenModel::Visibility::Show}) {
        for (size_t i = 0; i < parts.size(); ++i) {
            if (screen.parts[i] == visibility) {
                parts[i]->setVisible(visibility == ScreenModel::Visibility::Show);
            }
        }
    }
    if (screen.startsBarAnimation) {
        progressIndicator_->startAnimation();
    }
    // After the loop, so screen.warning has the last word on the icon, and before the state line,
    // whose colour and position depend on it.
    setWarnningColor(screen.warning);
    if (screen.stateLine) {
        writeStateLine(text(*screen.stateLine));
    }
    if (screen.versionLine) {
        caculateAttributedString(text(*screen.versionLine), LocalVersionStyle);
    }
    // Last, because the announcement reads the text back from the field that was just written.
    switch (screen.announce) {
        case ScreenModel::Announcement::DownloadingText:
            statusAnnouncer_->announce(downloadDescription_->stringValue());
            break;
        case ScreenModel::Announcement::StateLine:
            statusAnnouncer_->announce(updateDescription_->stringValue());
            break;
        case ScreenModel::Announcement::None:
            break;
    }
}

void StateView::caculateAttributedString(const QString& text, int type) {
    StyledText styled{text, std::nullopt, std::nullopt, false};
    TextField* field = nullptr;
    // Each style stands for one field with its font and colour, so callers pass a style and never
    // the field itself.
    switch (type) {
        case DescriptionStyle:
            styled.font = ViewStyle::boldSystemFont(14);
            styled.color = colorFromRGBA(ViewStyle::kDescriptionColor);
            field = appDescription_;
            break;
        case LocalVersionStyle:
            styled.font = ViewStyle::userFont(12);
            styled.color = colorFromRGBA(ViewStyle::kGreyColor);
            field = appLocalVersion_;
            break;
        case DownloadingStyle:
            styled.font = ViewStyle::userFont(12);
            field = downloadDescription_;
            break;
        case DownloadProgressStyle:
            styled.font = ViewStyle::userFont(11);
            styled.color = colorFromRGBA(ViewStyle::kGreyColor);
            field = downloadProgress_;
            break;
        case StateStyle:
            imageWarnning_->setVisible(warnningColor_);
            styled.font = ViewStyle::boldSystemFont(12);
            moveStateLineX(warnningColor_ ? kWarnedStateLineX : kStateLineX);
            styled.color =
                colorFromRGBA(warnningColor_ ? ViewStyle::kWarningColor : ViewStyle::kBlackColor);
            field = updateDescription_;
            break;
        default:
            // Leaves before the null field would be used below.
            return;
    }
    field->setAttributedStringValue(styled);
}

void StateView::setWarnningColor(bool warning) {
    // Icon and line position follow at once, but the text keeps its colour until it is written
    // again. Callers therefore set the warning first and the text second.
    warnningColor_ = warning;
    imageWarnning_->setVisible(warning);
    moveStateLineX(warning ? kWarnedStateLineX : kStateLineX);
}

void StateView::changeProgress(int percent) {
    // The percentage is used as the value directly, since the constructor sets the bar's range to
    // 0 to 100.
    progressIndicator_->setDoubleValue(static_cast<double>(percent));
}

void StateView::changeStateDescription(const QString& description) {
    // show() calls writeStateLine() directly instead, because there the screen decides what is
    // announced.
    writeStateLine(description);
    statusAnnouncer_->announce(description);
}

void StateView::writeStateLine(const QString& description) {
    updateDescription_->setAttributedStringValue(
        {description, ViewStyle::userFont(12),
         colorFromRGBA(warnningColor_ ? ViewStyle::kWarningColor : ViewStyle::kGreyColor), false});
    // The field must be fitted before its geometry is read: the link is placed from the new width.
    // A line at 125 that is 80 wide puts the link at 205 plus kLinkGap.
    fitInPlace(updateDescription_);
    const QRect line = logicalGeometry(updateDescription_);
    place(linkButton,
          QRect(QPoint(line.x() + line.width() + kLinkGap, linkButton->y()), linkButton->size()));
}

void StateView::changeProgressDescription(const QString& description) {
    // Changes the text only; unlike the state line, the progress text is not announced.
    caculateAttributedString(description, DownloadProgressStyle);
}

void StateView::showOpenFailure(const QString& path) {
    for (QWidget* part : std::initializer_list<QWidget*>{progressIndicator_, downloadDescription_,
                                                         downloadProgress_, linkButton}) {
        part->hide();
    }
    const QString message = text("IDS_PACKAGE_OPEN_FAILED");
    // Before the message is written, so that it gets the warning colour and starts beside the
    // icon.
    setWarnningColor(true);
    updateDescription_->show();
    changeStateDescription(message);
    packagePath_->setPlainText(path);
    // Needs the path already in the field, because it measures the field's text.
    fitPackagePath();
    packagePath_->setAccessibleName(message);
    packagePath_->show();
    statusAnnouncer_->announce(message + QLatin1Char(' ') + path);
}

void StateView::fitPackagePath() {
    // Starts from the constant frame, not the current geometry, so a shorter path makes the field
    // smaller again.
    const QRect frame = kPackagePathFrame;
    const QMargins margins = packagePath_->contentsMargins();
    const int margin = static_cast<int>(std::ceil(packagePath_->document()->documentMargin()));
    const int textWidth = frame.width() - margins.left() - margins.right() - 2 * margin;
    const QFontMetrics metrics(packagePath_->font());
    // Wraps at any character, as the field does. The very tall rectangle only gives the width to
    // wrap at and puts no practical limit on the height.
    const int textHeight = metrics
                               .boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWrapAnywhere,
                                             packagePath_->toPlainText())
                               .height();
    // A text 45 high with document margin 2 and no contents margins needs 45 + 4 + 2 = 51.
    const int needed = textHeight + margins.top() + margins.bottom() + 2 * margin + 2;
    const int tallest = kPackagePathBottom - frame.y();
    // Grows down to kPackagePathBottom at most, and a longer path scrolls. std::clamp needs the
    // constant frame to end no lower than that limit.
    place(packagePath_, QRect(frame.topLeft(),
                              QSize(frame.width(), std::clamp(needed, frame.height(), tallest))));
}

void StateView::linkButtonClicked() {
    // The address is checked at the click, so one that may not be opened leaves the click without
    // effect. An empty opener does the same.
    const std::optional<QUrl> url = DetailLink::openableUrl(versionInfolink_);
    if (url && urlOpener_) {
        urlOpener_(*url);
    }
}

}  // namespace orv
