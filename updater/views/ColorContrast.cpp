#include "updater/views/ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Enough steps of 20 % to reach black or white from any colour.
constexpr int kMostSteps = 40;

}  // namespace

double ColorContrast::luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double ColorContrast::ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColorContrast::reaching(const QColor& color, const QColor& background, double wanted) {
    // The mid-grey luminance where black and white contrast equally with the background.
    const bool darken = luminance(background) > 0.18;
    QColor result = color.toRgb();
    for (int step = 0; step < kMostSteps && ratio(result, background) < wanted; ++step) {
        if (darken) {
            result = result.darker(120);
        } else {
            // lighter() cannot brighten black; move towards white instead.
            result = QColor::fromRgbF(std::min(1.0f, result.redF() * 0.8f + 0.2f),
                                      std::min(1.0f, result.greenF() * 0.8f + 0.2f),
                                      std::min(1.0f, result.blueF() * 0.8f + 0.2f));
        }
    }
    return result;
}

}  // namespace orv
