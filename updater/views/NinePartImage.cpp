/*
 * Splits the rectangle into three columns and three rows, sized by the corner pieces, and fills
 * each cell with its piece. The sizes are logical pixels, limited so that the cells do not overlap
 * in a small rectangle.
 */
#include "updater/views/NinePartImage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

QSize pointSize(const QPixmap& pixmap) {
    // A missing corner counts as 0, so the other corner of its column or row alone sets the
    // extent.
    if (pixmap.isNull()) {
        return {0, 0};
    }
    const QSizeF size = pixmap.deviceIndependentSize();
    return {static_cast<int>(std::lround(size.width())),
            static_cast<int>(std::lround(size.height()))};
}

void tile(QPainter& painter, const QRect& area, const QPixmap& pixmap) {
    if (pixmap.isNull() || area.width() <= 0 || area.height() <= 0) {
        return;
    }
    // Tiling starts at the area's top left: a cell smaller than its pixmap shows it cut at the
    // right and bottom, not shrunk.
    painter.drawTiledPixmap(area, pixmap);
}

}  // namespace

void NinePartImage::draw(QPainter& painter, const QRect& rect, const Pieces& pieces) {
    const QSize topLeft = pointSize(pieces[0]);
    const QSize bottomRight = pointSize(pieces[8]);
    const QSize topRight = pointSize(pieces[2]);
    const QSize bottomLeft = pointSize(pieces[6]);

    // Corner extents, kept inside the rectangle.
    const int left = std::min(std::max(topLeft.width(), bottomLeft.width()), rect.width() / 2);
    // The left takes at most half and the right what remains: in a width of 10 with corners 8
    // wide, left is 5, right is min(8, 10 - 5) = 5 and the middle is empty.
    const int right =
        std::min(std::max(topRight.width(), bottomRight.width()), rect.width() - left);
    const int top = std::min(std::max(topLeft.height(), topRight.height()), rect.height() / 2);
    const int bottom =
        std::min(std::max(bottomLeft.height(), bottomRight.height()), rect.height() - top);

    const int x0 = rect.left();
    const int x1 = x0 + left;
    // QRect::right() would be one less than left() + width().
    const int x2 = rect.left() + rect.width() - right;
    const int y0 = rect.top();
    const int y1 = y0 + top;
    const int y2 = rect.top() + rect.height() - bottom;
    const int middleWidth = x2 - x1;
    const int middleHeight = y2 - y1;

    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    tile(painter, QRect(x1, y1, middleWidth, middleHeight), pieces[4]);
    tile(painter, QRect(x1, y0, middleWidth, top), pieces[1]);
    tile(painter, QRect(x1, y2, middleWidth, bottom), pieces[7]);
    tile(painter, QRect(x0, y1, left, middleHeight), pieces[3]);
    tile(painter, QRect(x2, y1, right, middleHeight), pieces[5]);
    tile(painter, QRect(x0, y0, left, top), pieces[0]);
    tile(painter, QRect(x2, y0, right, top), pieces[2]);
    tile(painter, QRect(x0, y2, left, bottom), pieces[6]);
    tile(painter, QRect(x2, y2, right, bottom), pieces[8]);
    painter.restore();
}

}  // namespace orv
