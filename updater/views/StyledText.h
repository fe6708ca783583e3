#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace orv {

// A text with attributes that each cover the whole text. Unset attributes fall back to
// those of the field that shows the text.
struct StyledText {
    QString text;
    std::optional<QFont> font;
    std::optional<QColor> color;
    bool underline = false;

    bool operator==(const StyledText&) const = default;
};

}  // namespace orv
