#pragma once

#include <QPixmap>
#include <QRect>
#include <array>

class QPainter;

namespace orv {

// Draws a panel from nine pieces: the corners at their natural size, the edges and the
// centre tiled over the rest of the rectangle.
class NinePartImage {
  public:
    // Pieces row by row: top-left, top, top-right, left, centre, right, bottom-left, bottom,
    // bottom-right. Null pieces are skipped.
    using Pieces = std::array<QPixmap, 9>;

    static void draw(QPainter& painter, const QRect& rect, const Pieces& pieces);
};

}  // namespace orv
