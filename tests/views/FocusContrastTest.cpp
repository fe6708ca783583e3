// Every keyboard focus indicator of the window contrasts at least 3:1 with what it covers,
// measured on the drawn window at 1x and 2x.
#include "tests/support/screens/ScreenDriver.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/views/ColorContrast.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/StateView.h"
#include "updater/workflow/UpdateState.h"

#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace orv {
namespace {

double contrast(QRgb a, QRgb b) {
    return ColorContrast::ratio(QColor(a), QColor(b));
}

// Another CPU's vector path may round a channel by one.
bool differs(QRgb a, QRgb b) {
    // A channel must differ by at least 2 to count: 100 against 101 is rounding, 100 against 102
    // is a change.
    return std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
           std::abs(qBlue(a) - qBlue(b)) > 1;
}

// Renders the window off screen. The image has scale times the pixels in each direction, and the
// device pixel ratio lets the widgets paint in their usual coordinates, so a 2x image gains detail
// and is not merely stretched.
QImage drawn(QWidget& window, int scale) {
    QImage image(window.size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(window.palette().color(QPalette::Window));
    window.render(&image, QPoint(), QRegion(),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// What the focus on `target` changes inside its frame (grown by 2), against the same screen
// with the focus on `other`: whether the changed pixels that reach 3:1 against the unfocused
// screen close a ring, with one on each side of every middle row and column; empty when they
// do, else what is missing.
std::string ringGaps(UpdateWindow& window, QWidget* target, QWidget* other, int scale) {
    // Both pictures are taken of the active window, so that the focus is the difference between
    // them and not the activation.
    ScreenDriver::activate(window);
    // The Tab reason matters: a style may show the focus indicator only when the focus came from
    // the keyboard.
    other->setFocus(Qt::TabFocusReason);
    const QImage without = drawn(window.window(), scale);
    target->setFocus(Qt::TabFocusReason);
    const QImage with = drawn(window.window(), scale);
    const QRect frame(target->mapTo(&window.window(), QPoint()), target->size());
    // Converts the frame to image pixels: at scale 2 a 100 by 20 frame becomes 200 by 40, grown by
    // 4 pixels on each side. Clipping to the image keeps the pixel reads below within bounds.
    const QRect area = QRect(frame.topLeft() * scale, frame.size() * scale)
                           .adjusted(-2 * scale, -2 * scale, 2 * scale, 2 * scale)
                           .intersected(with.rect());
    // Bounds every changed pixel, weak ones included, while strong keeps those that reach 3:1. The
    // ring is thus measured against the full extent of the change.
    QRect changed;
    std::vector<QPoint> strong;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (differs(with.pixel(x, y), without.pixel(x, y))) {
                changed |= QRect(x, y, 1, 1);
                if (contrast(with.pixel(x, y), without.pixel(x, y)) >= 3.0) {
                    strong.push_back({x, y});
                }
            }
        }
    }
    // Without this return an empty rectangle would run neither loop below, and a missing indicator
    // would pass as a ring without gaps.
    if (changed.isEmpty()) {
        return "no focus shown";
    }
    const QPoint centre = changed.center();
    const auto sideHas = [&strong](const std::function<bool(const QPoint&)>& on) {
        return std::any_of(strong.begin(), strong.end(), on);
    };
    std::string gaps;
    // Leaves out a quarter at each end, where rounded corners may have no pixel on one side. A
    // change 40 pixels high has a margin of 10, so its middle 20 rows are checked.
    const int rowMargin = changed.height() / 4;
    for (int y = changed.top() + rowMargin; y <= changed.bottom() - rowMargin; ++y) {
        // The comparison with the centre is strict, so a pixel in the centre column counts for
        // neither side, and a line down the middle can't pass for a ring.
        if (!sideHas([&](const QPoint& p) { return p.y() == y && p.x() < centre.x(); }) ||
            !sideHas([&](const QPoint& p) { return p.y() == y && p.x() > centre.x(); })) {
            gaps += " row " + std::to_string(y);
        }
    }
    const int columnMargin = changed.width() / 4;
    for (int x = changed.left() + columnMargin; x <= changed.right() - columnMargin; ++x) {
        if (!sideHas([&](const QPoint& p) { return p.x() == x && p.y() < centre.y(); }) ||
            !sideHas([&](const QPoint& p) { return p.x() == x && p.y() > centre.y(); })) {
            gaps += " column " + std::to_string(x);
        }
    }
    return gaps;
}

// The parameter is the drawing scale, 1 or 2.
class FocusContrastTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(TranslationLoader::install(QLocale(QStringLiteral("en_US"))));
    }
    void TearDown() override { TranslationLoader::uninstall(); }

    ScreenDriver driver;
};

TEST_P(FocusContrastTest, EveryFocusIndicatorReachesThreeToOne) {
    const int scale = GetParam();
    struct Case {
        const char* what;
        std::function<QWidget*(UpdateWindow&)> target;
        std::function<QWidget*(UpdateWindow&)> other;
    };
    const auto link = [](UpdateWindow& w) -> QWidget* {
        return w.controller().stateView()->detailLinkButton();
    };
    const auto install = [](UpdateWindow& w) -> QWidget* { return w.installButton(); };
    const auto cancel = [](UpdateWindow& w) -> QWidget* { return w.cancelButton(); };
    // The second widget takes the focus for the baseline picture, so it must differ from the
    // target; the cancel button therefore uses the action button.
    const Case cases[] = {
        {"release-notes link", link, cancel},
        {"action button", install, cancel},
        {"cancel button", cancel, install},
    };
    for (const Case& c : cases) {
        // Drives to the offer screen anew for each case, then looks the widgets up in the window
        // it returns.
        UpdateWindow& window = driver.driveTo(CheckUpdate);
        EXPECT_EQ(ringGaps(window, c.target(window), c.other(window), scale), "") << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, FocusContrastTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace orv
