#pragma once

#include <QColor>

namespace orv {

// Contrast of two colours as WCAG measures it: 1 (same luminance) to 21 (black on white).
class ColorContrast {
  public:
    // Relative luminance of an sRGB colour, 0 to 1.
    static double luminance(const QColor& color);
    static double ratio(const QColor& a, const QColor& b);
    // `color`, darkened (on a light `background`) or lightened (on a dark one) until it reaches
    // `wanted` against it, or as far as it goes.
    static QColor reaching(const QColor& color, const QColor& background, double wanted);
};

}  // namespace orv
