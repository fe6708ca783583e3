#pragma once

#include "updater/views/StyledText.h"

#include <QAbstractButton>

namespace orv {

// A borderless button drawn as a hyperlink: its styled title only. The pointer turns into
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

    // Resizes the button to fit its title; the origin stays.
    void sizeToFit();
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont titleFont() const;

    StyledText title_;
};

}  // namespace orv
