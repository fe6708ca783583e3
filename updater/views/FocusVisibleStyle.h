#pragma once

#include <QProxyStyle>

namespace orv {

// The desktop's style with a visible keyboard focus on push buttons: a ring in the highlight
// colour, deepened to contrast at least 3:1 with the button, inside the button's edge. (The
// default style draws a focused button as it draws the default button, so focus on the default
// button did not show.)
class FocusVisibleStyle : public QProxyStyle {
    Q_OBJECT

  public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // Makes the application's style one that shows the focus; later calls do nothing.
    static void install();
};

}  // namespace orv
