/*
 * Checks what StateView shows: layout, texts, colours, visibility, progress, link and background.
 * A test works either on the fixture's own view, calling its setters or show(screen(...))
 * directly, or on the view inside the real window, which ScreenDriver brings to a state through
 * the controller. Snapshots of visibility, frames, texts and progress taken before and after a
 * call prove that nothing else moved. The fixture installs English before it builds its view,
 * because the constructor already writes texts.
 */
#include "tests/support/screens/ScreenDriver.h"
#include "updater/resources/StringTable.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/ImageView.h"
#include "updater/views/ProgressIndicator.h"
#include "updater/views/StateView.h"
#include "updater/views/StatusAnnouncer.h"
#include "updater/views/TextField.h"
#include "updater/views/ViewStyle.h"
#include "updater/workflow/Screen.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QUrl>

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace orv {
namespace {

// The value is read as red, green, blue and alpha, one byte each: 0xCC0000FF is red 204 with no
// green or blue, fully opaque.
const QColor kGrey = colorFromRGBA(0x6C6C6CFF);
const QColor kRed = colorFromRGBA(0xCC0000FF);
const QColor kBlack = colorFromRGBA(0x000000FF);

// These are the object names given by the view, spelled as there. Visibility checks and snapshots
// go through this list, so a new subview must be added here to be covered by them.
const char* const kSubviews[] = {
    "imageLogo",        "imageWarnning",     "appDescription",    "appLocalVersion",
    "appLatestVersion", "progressIndicator", "updateDescription", "downloadDescription",
    "downloadProgress", "linkButton",
};

// The failure message carries the name that was not found; the pointer returned is null in that
// case.
QWidget* subview(const StateView& view, const char* name) {
    auto* w = view.findChild<QWidget*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

std::set<std::string> shownSubviews(const StateView& view) {
    std::set<std::string> names;
    for (const char* name : kSubviews) {
        // isHidden() reports the part's own setting. isVisible() would be false for each part
        // here, because the view itself need not be shown.
        if (!subview(view, name)->isHidden()) {
            names.insert(name);
        }
    }
    return names;
}

class StateViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(TranslationLoader::install(QLocale(QStringLiteral("en_US"))));
        view = std::make_unique<StateView>(QRect(0, 0, 470, 292));
        // Replaces the opening of a browser by recording the address, so a click on the link has
        // no effect outside the test.
        view->setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
    }
    void TearDown() override { TranslationLoader::uninstall(); }

    QWidget* sub(const char* name) const { return subview(*view, name); }
    std::set<std::string> shown() const { return shownSubviews(*view); }
    // Expected texts come from the same string table as the view's, so rewording a translation
    // does not break these tests.
    static QString text(const char* key) {
        return StringTable::currentLanguageDescription(QLatin1String(key));
    }

    std::unique_ptr<StateView> view;
    std::vector<QUrl> opened;
    // The real window, for the screens its controller shows.
    ScreenDriver driver;
};

// Everything a state change may touch, to compare before and after.
struct Snapshot {
    // The pair is the hidden flag and the frame, keyed by object name.
    std::map<std::string, std::pair<bool, QRect>> subviews;
    std::map<std::string, QString> texts;
    double progress = 0;
    // Compares the three members together. Progress may be compared exactly, since it is a stored
    // value read back and not a computed one.
    bool operator==(const Snapshot&) const = default;
};

// Records neither colours, fonts nor the warning flag, so a test that cares about those has to
// check them itself.
Snapshot snapshot(const StateView& view) {
    Snapshot s;
    for (const char* name : kSubviews) {
        const auto* w = view.findChild<QWidget*>(QLatin1String(name));
        s.subviews[name] = {w->isHidden(), w->geometry()};
        // The cast gives null for images, the bar and the link, so texts has entries for text
        // fields alone.
        if (const auto* field = qobject_cast<const TextField*>(w)) {
            s.texts[name] = field->stringValue();
        }
    }
    s.progress = view.progressIndicator()->doubleValue();
    return s;
}

// Where the parts stand: all inside the view, the texts and the bar on the panel, the logo left
// of it, the texts on one left edge, and the rows from the version line down to the progress
// text one below the other.
TEST_F(StateViewTest, LayoutKeepsThePartsInRowsOnThePanel) {
    EXPECT_EQ(view->geometry(), QRect(0, 0, 470, 292));
    for (const char* name : kSubviews) {
        EXPECT_TRUE(view->rect().contains(sub(name)->geometry())) << name;
    }
    const QRect panel = StateView::kPanelRect;
    // The link is left out of this list because its place depends on the end of the state line.
    for (const char* name :
         {"appDescription", "appLocalVersion", "appLatestVersion", "updateDescription",
          "downloadDescription", "downloadProgress", "progressIndicator", "imageWarnning"}) {
        EXPECT_TRUE(panel.contains(sub(name)->geometry())) << name;
    }
    EXPECT_LT(sub("imageLogo")->geometry().right(), panel.left());

    const int left = sub("appDescription")->x();
    for (const char* name : {"appLocalVersion", "appLatestVersion", "updateDescription",
                             "downloadDescription", "downloadProgress", "imageWarnning"}) {
        EXPECT_EQ(sub(name)->x(), left) << name;
    }
    // The state line, the latest version, the warning icon and the downloading text take turns
    // on one row.
    const int row = sub("updateDescription")->y();
    for (const char* name : {"appLatestVersion", "imageWarnning", "downloadDescription"}) {
        EXPECT_EQ(sub(name)->y(), row) << name;
    }
    const char* const column[] = {"appLocalVersion", "downloadDescription", "progressIndicator",
                                  "downloadProgress"};
    for (size_t i = 0; i + 1 < std::size(column); ++i) {
        // bottom() is the last row inside a frame, so a strict comparison means that neighbours
        // share no row of pixels.
        EXPECT_LT(sub(column[i])->geometry().bottom(), sub(column[i + 1])->geometry().top())
            << column[i] << " above " << column[i + 1];
    }
    // A warned state line starts right of the icon.
    EXPECT_LT(sub("imageWarnning")->geometry().right(), StateView::kWarnedStateLineX);
    // The bar is as thick as a mini bar.
    EXPECT_EQ(sub("progressIndicator")->height(), ProgressIndicator::kThickness);

    // The empty state line is fitted in place; the link starts at its end, one higher.
    const QRect line = sub("updateDescription")->geometry();
    // 273 is the width the line starts with; fitting an empty text must make it narrower.
    EXPECT_LT(line.width(), 273);
    const auto* link = view->detailLinkButton();
    // At construction the link touches the end of the line. The gap of 5 comes in once a state
    // text is set, as the tests of the state line check.
    EXPECT_EQ(link->pos(), QPoint(line.x() + line.width(), line.y() - 1));
    EXPECT_EQ(link->size(), link->sizeHint());

    EXPECT_EQ(qobject_cast<ImageView*>(sub("imageLogo"))->imageName(), "product_logo.png");
    EXPECT_EQ(qobject_cast<ImageView*>(sub("imageWarnning"))->imageName(), "warnning.png");
}

TEST_F(StateViewTest, ConstructionStateBeforeAnyRefresh) {
    // BeforeCheck was presented before the link existed, so the link alone starts visible.
    EXPECT_EQ(shown(), (std::set<std::string>{"imageLogo", "appDescription", "appLocalVersion",
                                              "linkButton"}));
    EXPECT_TRUE(view->appLocalVersion()->stringValue().isEmpty());
    EXPECT_TRUE(view->updateDescription()->stringValue().isEmpty());
    EXPECT_TRUE(view->versionInfolink().isEmpty());
    EXPECT_FALSE(view->warnningColor());
    // These two texts do not depend on the state, so they are already in place before the first
    // refresh.
    EXPECT_EQ(view->appDescription()->stringValue(), text("IDS_APP_DESCRIPTION"));
    EXPECT_EQ(view->downloadDescription()->stringValue(), text("IDS_DOWNLOADING_DESCRIPTION"));
    // The bar stands still until StartCheck.
    EXPECT_FALSE(view->progressIndicator()->isAnimating());
}

// Share of the bar's length drawn in the fill's blue, along its middle.
double drawnFill(ProgressIndicator& bar) {
    // grab() draws the bar into a pixmap even when its window is not on screen.
    const QImage image = bar.grab().toImage();
    int blue = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, image.height() / 2);
        // Grey has equal channels and does not count; a pixel counts as fill when its blue exceeds
        // its red by more than 60. The share is taken of the image width, so the result does not
        // depend on the pixel density.
        blue += c.blue() > c.red() + 60 ? 1 : 0;
    }
    return static_cast<double>(blue) / image.width();
}

// A determinate bar from 0 to 100: it draws the share of the value it is given.
TEST_F(StateViewTest, BarDrawsItsValueOnAScaleOfAHundred) {
    ProgressIndicator& bar = *view->progressIndicator();
    // The bar starts hidden in a fresh view and is made visible before it is drawn.
    bar.show();
    EXPECT_EQ(drawnFill(bar), 0.0);
    for (int percent : {25, 50, 100}) {
        view->changeProgress(percent);
        // For 25 percent, a drawn share from 0.20 to 0.30 is accepted, which leaves room for the
        // ends of the bar and for rounding.
        EXPECT_NEAR(drawnFill(bar), percent / 100.0, 0.05) << percent;
    }
}

TEST_F(StateViewTest, LinkStandsInFrontOfTheFieldsItCovers) {
    StateView& offer = *driver.driveTo(CheckUpdate).controller().stateView();
    // A short offer text brings the link over the empty latest-version field; a click there
    // still reaches the link.
    offer.changeStateDescription(QStringLiteral("New"));
    const auto* link = offer.detailLinkButton();
    // Without an overlap the next check would prove nothing, so the test stops if the short text
    // did not bring the link over the field.
    ASSERT_TRUE(offer.appLatestVersion()->geometry().intersects(link->geometry()));
    // childAt() returns the topmost child at the point, so this checks the stacking order and
    // thereby who receives the click.
    EXPECT_EQ(offer.childAt(link->geometry().center()), link);
}

struct PathCase {
    const char* name;
    std::int32_t state;  // reached on the controller's usual path
    // What the controller is told after that; may be empty.
    std::function<void(OrvAboutWindowController&)> then;
    std::set<std::string> extra;  // shown besides logo, description and version line
    // Zero also switches off the checks of position, colour and size, so lineColor has no meaning
    // in such a row.
    int lineX;                    // state line x; 0 when the state line is hidden
    QColor lineColor;
    bool warning;  // warning flag at the end
};

// The test framework finds this function by the argument's type and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

// The screens of the real controller's paths.
class StateViewPathTest : public StateViewTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(StateViewPathTest, ShowsTheSubviewsOfTheState) {
    const PathCase& c = GetParam();
    OrvAboutWindowController& controller = driver.driveTo(c.state).controller();
    // An empty function means that the row ends at the state the driver reached.
    if (c.then) {
        c.then(controller);
    }
    const StateView& shownView = *controller.stateView();
    std::set<std::string> expected = {"imageLogo", "appDescription", "appLocalVersion"};
    expected.insert(c.extra.begin(), c.extra.end());
    // The sets must be equal, so a part left visible by an earlier state fails the test just like
    // a missing one.
    EXPECT_EQ(shownSubviews(shownView), expected);
    EXPECT_EQ(shownView.warnningColor(), c.warning);
    if (c.lineX != 0) {
        const TextField* line = shownView.updateDescription();
        EXPECT_EQ(line->x(), c.lineX);
        EXPECT_EQ(line->y(), 112);
        EXPECT_EQ(line->attributedStringValue().color, c.lineColor);
        // The frame hugs the text, and the link depends on that: its x is computed from the line's
        // width. A line at 125 that is 100 wide puts the link at 125 + 100 + 5 = 230.
        EXPECT_EQ(line->size(), line->fittingSize());
        // The link follows the line whether or not it is shown.
        EXPECT_EQ(shownView.detailLinkButton()->x(), line->x() + line->width() + 5);
    }
    // Nothing stops the animation that StartCheck started.
    EXPECT_TRUE(shownView.progressIndicator()->isAnimating());
}

// What a failed check adds to the base parts: the icon and the state line, which then starts at
// 149 instead of 125 to leave room for the icon.
const std::set<std::string> kWarned = {"imageWarnning", "updateDescription"};

// In the failed state the install button starts the download again.
void retry(OrvAboutWindowController& controller) {
    controller.installButtonPressed();
}

// The expected parts depend on the path and not just on the last state, because a state does not
// hide all that earlier ones showed. Reached directly, CheckNoNeedUpdate shows the state line
// alone; after a failed download the bar and the latest-version field are still there. In the same
// way the link, once hidden by a failure, is absent from the later success.
INSTANTIATE_TEST_SUITE_P(
    ControllerPaths, StateViewPathTest,
    ::testing::Values(
        PathCase{"StartCheck", StartCheck, {}, {}, 0, {}, false},
        PathCase{"CheckFailed", CheckFailed, {}, kWarned, 149, kRed, true},
        PathCase{"CheckUpdate",
                 CheckUpdate,
                 {},
                 {"updateDescription", "linkButton", "appLatestVersion"},
                 125,
                 kGrey,
                 false},
        PathCase{
            "CheckNoNeedUpdate", CheckNoNeedUpdate, {}, {"updateDescription"}, 125, kGrey, false},
        PathCase{"StartDownload",
                 StartDownload,
                 {},
                 {"progressIndicator", "downloadDescription", "downloadProgress", "linkButton",
                  "appLatestVersion"},
                 0,
                 {},
                 false},
        PathCase{"DownloadFailed",
                 DownloadFailed,
                 {},
                 {"progressIndicator", "imageWarnning", "updateDescription", "appLatestVersion"},
                 149,
                 kRed,
                 true},
        PathCase{"DownloadSuccessAppRunning",
                 DownloadSuccessAppRunning,
                 {},
                 {"progressIndicator", "updateDescription", "linkButton", "appLatestVersion"},
                 125,
                 kGrey,
                 false},
        PathCase{"DownloadSuccessAppNotRunning",
                 DownloadSuccessAppNotRunning,
                 {},
                 {"progressIndicator", "updateDescription", "linkButton", "appLatestVersion"},
                 125,
                 kGrey,
                 false},
        // A retried download after a failure: the link stays hidden.
        PathCase{
            "RetryAfterFailure",
            DownloadFailed,
            retry,
            {"progressIndicator", "downloadDescription", "downloadProgress", "appLatestVersion"},
            0,
            {},
            false},
        PathCase{"SuccessAfterRetry",
                 DownloadFailed,
                 [](OrvAboutWindowController& controller) {
                     retry(controller);
                     // The package is handed over before the download is reported as finished, as
                     // the success state is entered by the second call. The path need not exist
                     // for this.
                     controller.finishPackage(QStringLiteral("/nonexistent/orv.pkg"));
                     controller.finishDownload(true);
                 },
                 {"progressIndicator", "updateDescription", "appLatestVersion"},
                 125,
                 kGrey,
                 false},
        // A new check after a failure, then no update: BeforeCheck is not passed again.
        PathCase{"NoUpdateAfterFailedDownload",
                 DownloadFailed,
                 [](OrvAboutWindowController& controller) { controller.finishCheck({}); },
                 {"progressIndicator", "updateDescription", "appLatestVersion"},
                 125,
                 kGrey,
                 false},
        // The controller shows BeforeCheck only at the start; the view hides all it touched.
        PathCase{"BeforeCheckHidesEverythingAgain",
                 DownloadSuccessAppRunning,
                 [](OrvAboutWindowController& controller) {
                     // Goes straight to the view, past the controller, so the controller's own
                     // state does not change.
                     controller.stateView()->show(screen(BeforeCheck, {}, std::nullopt));
                 },
                 {},
                 0,
                 {},
                 false}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// A state's screen alone draws the state line in its final look: the state's text, plain, in
// grey or (warned) in red right of the icon; it is read out as it stands.
TEST_F(StateViewTest, ScreenDrawsTheStateLineInItsFinalLook) {
    struct Case {
        std::int32_t state;
        QString text;
        QColor color;
        bool icon;
        int x;
    };
    // The offer is put together from prefix, version and suffix just as the view is expected to do
    // it; 2.2.0 is the version passed to screen() below.
    const QString offered = text("IDS_UPDATE_DESCRIPTION_PREFIX") + QStringLiteral("2.2.0") +
                            text("IDS_UPDATE_DESCRIPTION_SUFFIX");
    for (const Case& c :
         {Case{CheckFailed, text("IDS_CHECK_UPDATE_FAILED"), kRed, true, 149},
          Case{CheckUpdate, offered, kGrey, false, 125},
          Case{DownloadFailed, text("IDS_DOWNLOAD_FAILED"), kRed, true, 149},
          Case{DownloadSuccessAppRunning, text("IDS_DOWNLOAD_SUCCESS_WITH_APP_RUNNING"), kGrey,
               false, 125},
          Case{DownloadSuccessAppNotRunning, text("IDS_DOWNLOAD_SUCCESS_WITHOUT_APP_RUNNING"),
               kGrey, false, 125}}) {
        // From a warned screen, so that a look left over from it shows.
        view->show(screen(DownloadFailed, "2.2.0", std::nullopt));
        view->show(screen(c.state, "2.2.0", std::nullopt));
        const TextField* line = view->updateDescription();
        const StyledText& value = line->attributedStringValue();
        const char* name = updateStateName(c.state);
        EXPECT_EQ(value.text, c.text) << name;
        EXPECT_EQ(value.color, c.color) << name;
        // The font is optional, so it has to be present before it is dereferenced in the next
        // checks.
        ASSERT_TRUE(value.font.has_value());
        EXPECT_FALSE(value.font->bold()) << name;
        EXPECT_EQ(value.font->pixelSize(), 12);
        EXPECT_FALSE(line->isHidden()) << name;
        // The icon, the warning flag and the x position must agree: 149 with the icon, 125 without
        // it.
        EXPECT_EQ(!view->imageWarnning()->isHidden(), c.icon) << name;
        EXPECT_EQ(view->warnningColor(), c.icon) << name;
        EXPECT_EQ(line->x(), c.x) << name;
        EXPECT_EQ(line->size(), line->fittingSize()) << name;
        // The announced message is the same text as the visible line, so a screen reader user
        // learns the same as one who sees the window.
        EXPECT_EQ(view->statusAnnouncer()->message(), c.text) << name;
    }
}

// A download's screen reads out the downloading text; the version line is written only when the
// screen gives it.
TEST_F(StateViewTest, ScreenAnnouncesTheDownloadAndWritesTheVersionLineItGives) {
    view->show(screen(StartDownload, "2.2.0", std::nullopt));
    // The state line is hidden during a download, so the announcement comes from the downloading
    // text instead.
    EXPECT_EQ(view->statusAnnouncer()->message(), text("IDS_DOWNLOADING_DESCRIPTION"));
    EXPECT_FALSE(view->downloadDescription()->isHidden());
    EXPECT_TRUE(view->updateDescription()->isHidden());
    // The fixture's view is fresh and the screen carried no local version, so the line must still
    // be empty.
    EXPECT_TRUE(view->appLocalVersion()->stringValue().isEmpty());
}

// A value outside the workflow clears the warning look and changes nothing else.
TEST_F(StateViewTest, OutOfRangeStatesOnlyClearTheWarningFlag) {
    StateView* failed = driver.driveTo(DownloadFailed).controller().stateView();
    // An unusual value, so that a reset of the bar would show in the snapshot.
    failed->changeProgress(37);
    ASSERT_TRUE(failed->warnningColor());
    // The last value is the smallest 32-bit int. It is written as a subtraction because 2147483648
    // does not fit into an int literal.
    for (int state : {9, 100, -1, -2147483647 - 1}) {
        failed->setWarnningColor(false);
        // Lowering the flag by hand gives the reference picture. The flag is then raised again,
        // and show() with the invalid state must lead to exactly that picture. The versions 2.2.0
        // and 1.0 passed along must not appear in any text either.
        const Snapshot cleared = snapshot(*failed);
        failed->setWarnningColor(true);
        failed->show(screen(state, "2.2.0", "1.0"));
        EXPECT_FALSE(failed->warnningColor()) << state;
        EXPECT_EQ(snapshot(*failed), cleared) << state;
    }
}

struct StyleCase {
    int type;
    const char* field;
    int size;
    bool bold;
    // No value means that the style sets no colour of its own, which is different from setting
    // black.
    std::optional<QColor> color;
};

void PrintTo(const StyleCase& c, std::ostream* os) {
    *os << "type " << c.type;
}

class TextStyleTest : public StateViewTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(TextStyleTest, WritesTheFieldOfTheStyle) {
    const StyleCase& c = GetParam();
    // Taken before the text is written, as the reference for the frame and for the other fields.
    const Snapshot before = snapshot(*view);
    view->caculateAttributedString(QStringLiteral("Sample text"), c.type);
    const auto* field = view->findChild<TextField*>(QLatin1String(c.field));
    const StyledText& value = field->attributedStringValue();
    EXPECT_EQ(value.text, "Sample text");
    ASSERT_TRUE(value.font.has_value());
    EXPECT_EQ(value.font->pixelSize(), c.size);
    EXPECT_EQ(value.font->bold(), c.bold);
    EXPECT_EQ(value.color, c.color);
    EXPECT_FALSE(value.underline);
    // The field is not resized, and no other text changes.
    Snapshot after = snapshot(*view);
    EXPECT_EQ(after.subviews.at(c.field), before.subviews.at(c.field));
    // Puts the old text back into the later snapshot for the one field that was meant to change.
    // If the maps are then equal, no other text was touched.
    after.texts[c.field] = before.texts.at(c.field);
    EXPECT_EQ(after.texts, before.texts);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, TextStyleTest,
    ::testing::Values(StyleCase{0, "appDescription", 14, true, colorFromRGBA(0x262221FF)},
                      StyleCase{1, "appLocalVersion", 12, false, kGrey},
                      StyleCase{3, "downloadDescription", 12, false, std::nullopt},
                      StyleCase{4, "downloadProgress", 11, false, kGrey},
                      StyleCase{5, "updateDescription", 12, true, kBlack}));

TEST_F(StateViewTest, UnknownTextStylesChangeNothing) {
    StateView* offer = driver.driveTo(CheckUpdate).controller().stateView();
    const Snapshot before = snapshot(*offer);
    // 2 is a gap between the styles in use, 6 follows the highest one, and the other two lie far
    // outside on either side. None may write the text anywhere.
    for (int type : {2, 6, -1, 100}) {
        offer->caculateAttributedString(QStringLiteral("dropped"), type);
        EXPECT_EQ(snapshot(*offer), before) << type;
    }
}

TEST_F(StateViewTest, StyleFiveFollowsTheWarningFlag) {
    view->setWarnningColor(true);
    // The colour is chosen from the flag when the text is written. That is why the order matters
    // here: flag first, then text.
    view->caculateAttributedString(QStringLiteral("red"), StateView::StateStyle);
    EXPECT_EQ(view->updateDescription()->attributedStringValue().color, kRed);
    EXPECT_FALSE(view->imageWarnning()->isHidden());
    EXPECT_EQ(view->updateDescription()->x(), 149);

    view->setWarnningColor(false);
    // The icon goes and the line moves back, but the given text keeps its colour.
    EXPECT_TRUE(view->imageWarnning()->isHidden());
    EXPECT_EQ(view->updateDescription()->pos(), QPoint(125, 112));
    EXPECT_EQ(view->updateDescription()->attributedStringValue().color, kRed);

    // Writing again with the flag lowered gives black, not the grey that changeStateDescription()
    // uses for a plain state line.
    view->caculateAttributedString(QStringLiteral("black"), StateView::StateStyle);
    EXPECT_EQ(view->updateDescription()->attributedStringValue().color, kBlack);
    EXPECT_TRUE(view->imageWarnning()->isHidden());
    EXPECT_EQ(view->updateDescription()->x(), 125);
}

TEST_F(StateViewTest, SetWarnningColorKeepsTheLinesSizeAndY) {
    view->changeStateDescription(QStringLiteral("Some state"));
    const QSize size = view->updateDescription()->size();
    // Going on, off and on again shows that the shift of 24 between 125 and 149 does not add up
    // over repeated calls.
    for (bool warning : {true, false, true}) {
        view->setWarnningColor(warning);
        EXPECT_EQ(view->updateDescription()->geometry(),
                  QRect(QPoint(warning ? 149 : 125, 112), size));
        EXPECT_EQ(!view->imageWarnning()->isHidden(), warning);
    }
}

TEST_F(StateViewTest, StateDescriptionSizesTheLineAndMovesTheLink) {
    auto* link = view->detailLinkButton();
    // Only the link's x may follow the text; its row and size are compared with this first frame.
    const QRect linkBefore = link->geometry();
    struct Case {
        bool warning;
        QString text;
        QColor color;
    };
    for (const Case& c :
         {Case{false, QStringLiteral("Short"), kGrey},
          Case{false,
               QStringLiteral("A state line that is a good deal longer than the field's first "
                              "width of 273"),
               kGrey},
          Case{true, QStringLiteral("Warned"), kRed}, Case{false, QString(), kGrey}}) {
        view->setWarnningColor(c.warning);
        // Read after the flag is set, so the later comparison is about changeStateDescription()
        // alone, which must leave the icon as it was. The value is true when the icon is hidden.
        const bool iconBefore = view->imageWarnning()->isHidden();
        view->changeStateDescription(c.text);
        const TextField* line = view->updateDescription();
        const StyledText& value = line->attributedStringValue();
        EXPECT_EQ(value.text, c.text);
        EXPECT_EQ(value.color, c.color);
        ASSERT_TRUE(value.font.has_value());
        EXPECT_FALSE(value.font->bold());
        EXPECT_EQ(value.font->pixelSize(), 12);
        EXPECT_EQ(line->pos(), QPoint(c.warning ? 149 : 125, 112));
        // The frame follows the text in both directions: it grows for the long line and shrinks
        // again for the empty one at the end.
        EXPECT_EQ(line->size(), line->fittingSize());
        EXPECT_TRUE(line->textFitsFrame()) << qPrintable(c.text);
        EXPECT_EQ(view->imageWarnning()->isHidden(), iconBefore);
        EXPECT_EQ(link->geometry(),
                  QRect(QPoint(line->x() + line->width() + 5, linkBefore.y()), linkBefore.size()));
    }
    view->changeStateDescription(
        QStringLiteral("A state line that is a good deal longer than the field's first width"));
    // 273 is where the width starts and not a limit; a long text makes the line wider than that.
    EXPECT_GT(view->updateDescription()->width(), 273);
}

TEST_F(StateViewTest, LocalVersionLineJoinsPrefixVersionAndSuffix) {
    const QString prefix = text("IDS_APP_LOCAL_VERSION_PREFIX");
    const QString suffix = text("IDS_APP_LOCAL_VERSION_SUFFIX");
    const auto showVersion = [this](std::optional<std::string> version) {
        // The optional goes through unchanged, so an empty version and an absent one stay
        // distinct: the first rewrites the line, the second leaves it alone.
        view->show(screen(BeforeCheck, {}, version));
    };
    showVersion("1.0.0");
    const StyledText& value = view->appLocalVersion()->attributedStringValue();
    EXPECT_EQ(value.text, prefix + "1.0.0" + suffix);
    EXPECT_EQ(value.color, kGrey);
    EXPECT_EQ(value.font->pixelSize(), 12);

    showVersion("");
    // An empty version still counts as given, so prefix and suffix are joined with nothing between
    // them.
    EXPECT_EQ(view->appLocalVersion()->stringValue(), prefix + suffix);

    showVersion("2.0");
    showVersion(std::nullopt);  // absent: unchanged
    EXPECT_EQ(view->appLocalVersion()->stringValue(), prefix + "2.0" + suffix);
    // Unlike the state line, this field keeps its fixed frame whatever its text is.
    EXPECT_EQ(view->appLocalVersion()->geometry(), QRect(125, 60, 273, 20));
}

TEST_F(StateViewTest, ProgressIsPassedOnWithoutClamping) {
    // The values beyond both ends, 150 and -5, must come back as they are: the view does not limit
    // them, so a caller has to pass a sensible percentage.
    for (int percent : {0, 1, 42, 100, 150, -5}) {
        view->changeProgress(percent);
        EXPECT_EQ(view->progressIndicator()->doubleValue(), static_cast<double>(percent));
    }
    view->changeProgressDescription(QStringLiteral("line"));
    EXPECT_EQ(view->downloadProgress()->stringValue(), "line");
    EXPECT_EQ(view->downloadProgress()->attributedStringValue().font->pixelSize(), 11);
}

TEST_F(StateViewTest, LinkTitleIsBlueUnderlinedArialEleven) {
    const StyledText& title = view->detailLinkButton()->attributedTitle();
    EXPECT_EQ(title.text, text("IDS_VERSION_DETAIL_TITLE"));
    EXPECT_EQ(title.color, colorFromRGBA(0x0000FFFF));
    EXPECT_TRUE(title.underline);
    ASSERT_TRUE(title.font.has_value());
    EXPECT_EQ(title.font->pixelSize(), 11);
    // The family is compared with the one the shared font helper gives, so the test follows the
    // helper and not a name written here.
    EXPECT_EQ(title.font->family(), ViewStyle::arialFont(11).family());
}

TEST_F(StateViewTest, PointerIsAHandOverTheLinkOnly) {
    EXPECT_EQ(view->detailLinkButton()->cursor().shape(), Qt::PointingHandCursor);
    // A child without a cursor of its own takes its parent's, so the hand must be set on the link
    // and not on the view.
    EXPECT_NE(view->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(view->updateDescription()->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(StateViewTest, ClickingTheLinkOpensOnlyWebAddresses) {
    struct Case {
        QString link;
        const char* opened;
    };
    // The space in the first address has to be encoded as %20 when it is opened. The other links
    // are stored as given but must not be opened: a script, a local file and an empty text.
    for (const Case& c :
         {Case{QStringLiteral("https://orvbrowser.example/notes 2.2"),
               "https://orvbrowser.example/notes%202.2"},
          Case{QStringLiteral("javascript:alert(1)"), nullptr},
          Case{QStringLiteral("file:///tmp/x.desktop"), nullptr}, Case{QString(), nullptr}}) {
        // Without this, the address recorded by an earlier case would be counted again.
        opened.clear();
        view->setVersionInfolink(c.link);
        EXPECT_EQ(view->versionInfolink(), c.link);
        view->detailLinkButton()->click();
        if (c.opened == nullptr) {
            EXPECT_TRUE(opened.empty()) << qPrintable(c.link);
        } else {
            // Exactly one address must have arrived before the first element is read.
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].toEncoded().toStdString(), c.opened);
        }
    }
}

// Alpha of the view's own drawing at a point, children excluded.
int panelAlpha(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

TEST_F(StateViewTest, DrawsTheBackgroundPanelAtItsFixedPlace) {
    // The second frame is larger in both directions, which shows that the panel neither moves nor
    // grows with the view.
    for (const QRect& frame : {QRect(0, 0, 470, 292), QRect(0, 0, 600, 400)}) {
        StateView other(frame);
        QImage image(other.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared first; afterwards any alpha above
        // 0 comes from the view's drawing.
        image.fill(Qt::transparent);
        for (const char* name : kSubviews) {
            // The subviews would cover the panel and add their own pixels, so they are hidden
            // before drawing.
            other.findChild<QWidget*>(QLatin1String(name))->hide();
        }
        // Passing DrawChildren alone leaves out DrawWindowBackground, which would otherwise fill
        // the whole widget and make the checks for alpha 0 fail.
        other.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Opaque inside, along each edge; untouched just outside; no fill elsewhere.
        EXPECT_EQ(panelAlpha(image, 277, 120), 255);
        // The edges need only some alpha, since they may be partly transparent. The drawn panel
        // covers rows 15 to 224 and columns 105 to 449, so it is 345 wide and 210 high; the points
        // one step outside must be 0.
        EXPECT_GT(panelAlpha(image, 277, 15), 0);
        EXPECT_GT(panelAlpha(image, 277, 224), 0);
        EXPECT_GT(panelAlpha(image, 105, 120), 0);
        EXPECT_GT(panelAlpha(image, 449, 120), 0);
        EXPECT_EQ(panelAlpha(image, 277, 14), 0);
        EXPECT_EQ(panelAlpha(image, 277, 225), 0);
        EXPECT_EQ(panelAlpha(image, 104, 120), 0);
        EXPECT_EQ(panelAlpha(image, 450, 120), 0);
        EXPECT_EQ(panelAlpha(image, 10, 250), 0);
        EXPECT_EQ(panelAlpha(image, frame.width() - 1, frame.height() - 1), 0);
    }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The text keeps its inset from the field's edges once the field has been polished for
// showing, so the state line lines up with the version line above it.
TEST(TextFieldTest, KeepsItsInsetOncePolished) {
    TextField field;
    field.setGeometry(125, 112, 273, 20);
    // Polishing is where a style may change a widget's margins. It is forced here so that the
    // inset is checked after that step.
    field.ensurePolished();
    field.show();
    // The inset is taken off on both sides in width but just once in height, so the text area
    // reaches down to the bottom edge of the field.
    EXPECT_EQ(field.contentsRect(), QRect(TextField::kInsetX, TextField::kInsetY,
                                          273 - 2 * TextField::kInsetX, 20 - TextField::kInsetY));
}

// A long path shows whole: its field grows down the panel instead of scrolling. Only a path
// longer than the panel holds scrolls, and the field still ends inside the panel.
TEST_F(StateViewTest, PackagePathShowsWholeUpToThePanelsEnd) {
    struct Case {
        // Length of the whole path, with folder and ending included.
        int length;
        bool whole;
    };
    const Case cases[] = {{48, true}, {116, true}, {124, true}, {2000, false}};
    const QString folder = QStringLiteral("/home/user/Downloads/");
    const QRect panel = StateView::kPanelRect;
    // The view is shown so that the path field gets a real layout, on which its height and scroll
    // range depend.
    view->show();
    for (const Case& c : cases) {
        // The filler brings the path to the wanted length: the folder has 21 characters and the
        // ending 4, so a length of 48 needs 23 letters.
        const QString path = folder + QString(c.length - folder.size() - 4, QLatin1Char('x')) +
                             QStringLiteral(".pkg");
        view->showOpenFailure(path);
        const QPlainTextEdit* field = view->packagePath();
        // Lets pending layout events run before the scroll range and the height are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(field->toPlainText(), path);
        // A maximum of 0 means that there is nothing to scroll, so the whole path is in sight.
        EXPECT_EQ(field->verticalScrollBar()->maximum() == 0, c.whole) << c.length;
        // The field may grow but must not become lower than its initial frame, even for the
        // shortest path.
        EXPECT_GE(field->height(), StateView::kPackagePathFrame.height()) << c.length;
        EXPECT_LE(field->geometry().bottom(), panel.bottom()) << c.length;
    }
}

}  // namespace
}  // namespace orv
