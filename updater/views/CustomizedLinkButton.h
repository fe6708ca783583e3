#pragma once

#include "updater/views/StyledText.h"

#include <QAbstractButton>

namespace orv {

// A borderless button drawn as a hyperlink: its styled title only, underlined below the
// lowest glyph when the title asks for an underline. The pointer turns into
// the pointing hand over the button, wherever the button currently stands.
class CustomizedLinkButton : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int kInsetX = 2;
    // The link stands 1 above the state line; the larger top inset puts both texts on
    // about the same baseline.
    static constexpr int kInsetTop = 3;
    static constexpr int kInsetBottom = 1;

    explicit CustomizedLinkButton(QWidget* parent = nullptr);

    void setAttributedTitle(const StyledText& title);
    const StyledText& attributedTitle() const { return title_; }

    // Resizes the button to fit its title and its underline; the origin stays.
    void sizeToFit();
    QSize sizeHint() const override;

    // Where the title's line and underline lie, below the top inset.
    struct TitleLayout {
        qreal width = 0;
        qreal height = 0;  // the line, and the underline when there is one
        qreal baseline = 0;
        qreal underlineTop = 0;
        qreal underlineThickness = 0;  // 0 without underline
    };
    TitleLayout titleLayout() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Enter follows the link as Space does.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QFont titleFont() const;

    StyledText title_;
};

}  // namespace orv
