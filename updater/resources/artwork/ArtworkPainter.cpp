/*
 * Draws each image from vector shapes laid out in points, so the "@2x" variant is drawn afresh at
 * double size instead of being enlarged. The logo and the square icon share one globe routine that
 * fits any box, while the panel is painted whole and then cut into nine tiles. The last method
 * collects the panel tiles, logo and warning sign under their file names; the square icon is
 * requested separately, by pixel size.
 */
#include "updater/resources/artwork/ArtworkPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace orv {

namespace {

// Takes points and returns pixels: 60 x 54 at scale 2 gives 120 x 108. The fill is needed because
// a new QImage holds uninitialised memory.
QImage blank(int width, int height, int scale) {
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

void ArtworkPainter::paintGlobe(QPainter& p, const QRectF& box) {
    // Laid out on a 60 x 54 grid and scaled into `box`: a blue sphere inside one tilted
    // golden ring. The ring's far half is drawn before the sphere, its near half after, in
    // the same colours, so the parts around the sphere read as one ring.
    p.save();
    p.translate(box.topLeft());
    // The axes scale separately, so the sphere stays round only in a box of 60:54 proportions,
    // which both callers pass.
    p.scale(box.width() / 60.0, box.height() / 54.0);
    p.setRenderHint(QPainter::Antialiasing);

    const QPointF centre(30.0, 26.0);
    const qreal radius = 18.5;
    // Centred on the origin so that the rotation in drawRing turns it about the sphere's centre.
    // Its half width of 28 reaches beyond the radius of 18.5, while its half height of 9 stays
    // inside, which lets the near half cross the sphere's face.
    const QRectF orbit(-28.0, -9.0, 56.0, 18.0);
    const qreal tilt = -18.0;
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 0 gives the upper, far half and starting at 180 * 16 the lower, near half.
    auto drawRing = [&](int startAngle) {
        p.save();
        p.translate(centre);
        p.rotate(tilt);
        p.setBrush(Qt::NoBrush);
        // The 4.2 wide stroke lies under the 2.4 wide band and shows as a 0.9 rim on either side.
        // Flat caps keep each half from running past the point where the two meet.
        QPen outline(QColor(0x9A, 0x5B, 0x00), 4.2);
        outline.setCapStyle(Qt::FlatCap);
        p.setPen(outline);
        p.drawArc(orbit, startAngle, 180 * 16);
        QPen band(QColor(0xFF, 0xC2, 0x2E), 2.4);
        band.setCapStyle(Qt::FlatCap);
        p.setPen(band);
        p.drawArc(orbit, startAngle, 180 * 16);
        p.restore();
    };

    // Soft shadow under the sphere.
    QRadialGradient shadow(QPointF(30.0, 49.0), 16.0);
    shadow.setColorAt(0.0, QColor(0, 0, 0, 60));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(30.0, 49.0), 16.0, 3.2);

    drawRing(0);

    // The light centre sits 10 units up and left of the sphere's centre, so the farthest rim point
    // is 28.5 away. The gradient ends at 27.75, which puts the darkest blue at the lower right
    // edge.
    QRadialGradient body(QPointF(24.0, 18.0), radius * 1.5);
    body.setColorAt(0.0, QColor(0x7F, 0xD0, 0xFF));
    body.setColorAt(0.55, QColor(0x24, 0x8B, 0xE6));
    body.setColorAt(1.0, QColor(0x0E, 0x4B, 0xA8));
    p.setBrush(body);
    p.setPen(QPen(QColor(0x0B, 0x3F, 0x8F), 0.8));
    p.drawEllipse(centre, radius, radius);

    // Glossy highlight.
    QLinearGradient gloss(QPointF(0, 8.0), QPointF(0, 25.0));
    gloss.setColorAt(0.0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QPointF(30.0, 17.0), 12.5, 8.5);

    drawRing(180 * 16);
    p.restore();
}

QImage ArtworkPainter::productLogo(int scale) {
    QImage image = blank(60, 54, scale);
    QPainter p(&image);
    paintGlobe(p, QRectF(0, 0, 60 * scale, 54 * scale));
    return image;
}

QImage ArtworkPainter::productIcon(int pixels) {
    // The logo centred on a square with a small margin, for the desktop's icon theme.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // For 32 pixels the globe is 30.72 wide and about 27.65 high, leaving margins of 0.64 at the
    // sides and about 2.18 above and below.
    const qreal width = pixels * 0.96;
    const qreal height = width * 54.0 / 60.0;
    paintGlobe(p, QRectF((pixels - width) / 2.0, (pixels - height) / 2.0, width, height));
    return image;
}

QImage ArtworkPainter::warningSign(int scale) {
    // 16 x 15 points: amber triangle with a dark exclamation mark.
    QImage image = blank(16, 15, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    QPainterPath triangle;
    // The corners stay at least half a point inside the image, because the 1 point outline reaches
    // 0.5 beyond the path: the base at 14.1 is painted down to 14.6 of 15.
    triangle.moveTo(8.0, 0.9);
    triangle.lineTo(15.3, 14.1);
    triangle.lineTo(0.7, 14.1);
    triangle.closeSubpath();

    QLinearGradient fill(QPointF(0, 1), QPointF(0, 14));
    fill.setColorAt(0.0, QColor(0xFF, 0xD4, 0x4D));
    fill.setColorAt(1.0, QColor(0xF2, 0xA1, 0x0C));
    QPen edge(QColor(0xB8, 0x6E, 0x00), 1.0);
    edge.setJoinStyle(Qt::RoundJoin);
    p.setPen(edge);
    p.setBrush(fill);
    p.drawPath(triangle);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x33, 0x24, 0x00));
    QPainterPath bar;
    bar.moveTo(7.05, 5.0);
    bar.lineTo(8.95, 5.0);
    bar.lineTo(8.5, 9.9);
    bar.lineTo(7.5, 9.9);
    bar.closeSubpath();
    p.drawPath(bar);
    p.drawEllipse(QPointF(8.0, 11.9), 1.05, 1.05);
    return image;
}

std::vector<ArtworkPainter::Piece> ArtworkPainter::panelPieces(int scale) {
    // Draw a whole 3 x 3 piece panel, then cut it. Edges and centre are uniform along the
    // direction they are tiled in.
    const int side = 3 * kPanelPiece;
    QImage panel = blank(side, side, scale);
    {
        // The block ends the painter before the panel is copied from below.
        QPainter p(&panel);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        // The half-point inset puts the 1 point border exactly on the outermost pixels at scale 1.
        // The rounding ends 6.5 points in, inside the 8 point corner tiles, so the edge tiles
        // contain straight lines only.
        const QRectF outer(0.5, 0.5, side - 1.0, side - 1.0);
        p.setPen(QPen(QColor(0, 0, 0, 46), 1.0));
        p.setBrush(QColor(0xFC, 0xFC, 0xFC));
        p.drawRoundedRect(outer, 6.0, 6.0);
        // Inner light rim.
        p.setPen(QPen(QColor(255, 255, 255, 200), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(outer.adjusted(1.0, 1.0, -1.0, -1.0), 5.0, 5.0);
    }
    static const char* const kColumns[] = {"left", "center", "right"};
    static const char* const kRows[] = {"top", "center", "bottom"};
    std::vector<Piece> pieces;
    // Tile size in pixels. At scale 2 it is 16, so row 1, column 2 is cut at (32, 16) and named
    // "view_background_right_center.png".
    const int edge = kPanelPiece * scale;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            pieces.push_back({QStringLiteral("view_background_%1_%2.png")
                                  .arg(QLatin1String(kColumns[column]), QLatin1String(kRows[row])),
                              panel.copy(column * edge, row * edge, edge, edge)});
        }
    }
    return pieces;
}

std::vector<ArtworkPainter::Piece> ArtworkPainter::allPieces(int scale) {
    std::vector<Piece> pieces = panelPieces(scale);
    pieces.push_back({QStringLiteral("product_logo.png"), productLogo(scale)});
    // Images are looked up by file name, so this spelling has to match the name requested.
    pieces.push_back({QStringLiteral("warnning.png"), warningSign(scale)});
    return pieces;
}

}  // namespace orv
