#pragma once

#include "updater/views/StyledText.h"

#include <QWidget>

namespace orv {

// Read-only text field without border or background. It shows one styled text, top-left
// aligned with a small inset, wrapping at word boundaries within its frame.
class TextField : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kInsetX = 2;
    static constexpr int kInsetY = 1;

    explicit TextField(QWidget* parent = nullptr);

    void setAttributedStringValue(const StyledText& value);
    const StyledText& attributedStringValue() const { return value_; }
    QString stringValue() const { return value_.text; }

    // The font and colour the text is drawn with (its own, else the field's).
    QFont effectiveFont() const;
    QColor effectiveColor() const;

    // Resizes the field to fit its text on one line; the origin stays.
    void sizeToFit();
    // Size of the text on one line, insets included.
    QSize fittingSize() const;
    // Whether the text, wrapped at words, fits the current frame without clipping.
    bool textFitsFrame() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect textRect() const;
    int textFlags() const;

    StyledText value_;
};

}  // namespace orv
