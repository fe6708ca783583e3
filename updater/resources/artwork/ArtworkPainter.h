#pragma once

#include <QImage>
#include <QString>

#include <vector>

class QPainter;
class QRectF;

namespace orv {

// Draws the updater's bundled images: the product logo, the warning sign and the nine
// pieces of the background panel, each at a given scale (1 for normal, 2 for "@2x"); and the
// product icon in the sizes of the desktop's icon theme.
class ArtworkPainter {
  public:
    struct Piece {
        QString name;  // resource file name without scale suffix, e.g. "warnning.png"
        QImage image;
    };

    static QImage productLogo(int scale);
    // Square product icon, `pixels` on each side.
    static QImage productIcon(int pixels);
    static QImage warningSign(int scale);
    // The nine panel pieces, named "view_background_<column>_<row>.png".
    static std::vector<Piece> panelPieces(int scale);
    // Everything above at one scale.
    static std::vector<Piece> allPieces(int scale);

    // Edge length in points of each panel piece.
    static constexpr int kPanelPiece = 8;

  private:
    // The logo's sphere and ring, scaled to fill `box`.
    static void paintGlobe(QPainter& painter, const QRectF& box);
};

}  // namespace orv
