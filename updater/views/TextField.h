#pragma once

#include "updater/views/StyledText.h"

#include <QLabel>

namespace orv {

// Read-only text field without border or background. It shows one styled text, top-left
// aligned with a small inset, wrapping at word boundaries within its frame. The text can be
// selected with the mouse and copied; assistive technology reads it as static text named
// by its current text, and hears of each change.
class TextField : public QLabel {
    Q_OBJECT

  public:
    static constexpr int kInsetX = 2;
    static constexpr int kInsetY = 1;

    explicit TextField(QWidget* parent = nullptr);

    void setAttributedStringValue(const StyledText& value);
    const StyledText& attributedStringValue() const { return value_; }
    QString stringValue() const { return value_.text; }

    // The colour of texts that bring none of their own.
    void setOwnTextColor(const QColor& color);

    // The font and colour the text is drawn with (its own, else the field's).
    QFont effectiveFont() const;
    QColor effectiveColor() const;

    // Resizes the field to fit its text on one line; the origin stays.
    void sizeToFit();
    // Size of the text on one line, insets included.
    QSize fittingSize() const;
    // Whether the text, wrapped at words, fits the current frame without clipping.
    bool textFitsFrame() const;
    // Where the wrapped text is drawn, in the field's coordinates; empty without text.
    QRect textBoundingRect() const;

  protected:
    bool event(QEvent* event) override;

  private:
    void applyStyle();
    QRectF neededRect() const;

    StyledText value_;
    QFont ownFont_;
    QColor ownColor_;
};

}  // namespace orv
