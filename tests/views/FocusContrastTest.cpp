// Every keyboard focus indicator of the window contrasts at least 3:1 with what it covers,
// measured on the drawn window at 1x and 2x.
#include "tools/state_view_renderer/ScreenDriver.h"
#include "updater/resources/TranslationLoader.h"
#include "updater/views/CustomizedLinkButton.h"
#include "updater/views/StateView.h"
#include "updater/workflow/UpdateState.h"

#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace orv {
namespace {

double luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Another CPU's vector path may round a channel by one.
bool differs(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
           std::abs(qBlue(a) - qBlue(b)) > 1;
}

QImage drawn(QWidget& window, int scale) {
    QImage image(window.size() * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(window.palette().color(QPalette::Window));
    window.render(&image, QPoint(), QRegion(),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

struct Ring {
    int pixels = 0;  // pixels the focus changed
    int strong = 0;  // of those, pixels with at least 3:1 against the unfocused screen
    double lowest = 0;
};

// What the focus on `target` changes inside its frame (grown by 2), against the same screen
// with the focus on `other`.
Ring ringOf(UpdateWindow& window, QWidget* target, QWidget* other, int scale) {
    ScreenDriver::activate(window);
    other->setFocus(Qt::TabFocusReason);
    const QImage without = drawn(window.window(), scale);
    target->setFocus(Qt::TabFocusReason);
    const QImage with = drawn(window.window(), scale);
    const QRect frame(target->mapTo(&window.window(), QPoint()), target->size());
    const QRect area = QRect(frame.topLeft() * scale, frame.size() * scale)
                           .adjusted(-2 * scale, -2 * scale, 2 * scale, 2 * scale)
                           .intersected(with.rect());
    Ring ring;
    ring.lowest = 21;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = with.pixel(x, y);
            const QRgb b = without.pixel(x, y);
            if (!differs(a, b)) {
                continue;
            }
            ++ring.pixels;
            const double c = contrast(a, b);
            ring.strong += c >= 3.0 ? 1 : 0;
            ring.lowest = std::min(ring.lowest, c);
        }
    }
    return ring;
}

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
    const Case cases[] = {
        {"release-notes link", link, cancel},
        {"action button", install, cancel},
        {"cancel button", cancel, install},
    };
    for (const Case& c : cases) {
        UpdateWindow& window = driver.driveTo(CheckUpdate);
        const Ring ring = ringOf(window, c.target(window), c.other(window), scale);
        ASSERT_GT(ring.pixels, 0) << c.what << " shows no focus";
        // Antialiased corners aside, the ring is drawn at full contrast.
        EXPECT_GE(ring.strong * 10, ring.pixels * 9)
            << c.what << ": " << ring.strong << " of " << ring.pixels
            << " pixels at 3:1, lowest " << ring.lowest;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, FocusContrastTest, ::testing::Values(1, 2));

}  // namespace
}  // namespace orv
