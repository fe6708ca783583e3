#include "updater/resources/artwork/ArtworkPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace orv {

namespace {

QImage blank(int width, int height, int scale) {
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QImage ArtworkPainter::productLogo(int scale) {
    // 60 x 54 points: a blue sphere in a tilted orbit with a small moon.
    QImage image = blank(60, 54, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    const QPointF centre(30.0, 27.0);
    const qreal radius = 22.0;

    // Soft shadow under the sphere.
    QRadialGradient shadow(QPointF(30.0, 49.5), 18.0);
    shadow.setColorAt(0.0, QColor(0, 0, 0, 60));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(30.0, 49.5), 18.0, 3.5);

    // Back half of the orbit, behind the sphere.
    const QRectF orbit(-26.0, -8.5, 52.0, 17.0);
    QPen ring(QColor(255, 255, 255, 235), 2.6);
    ring.setCapStyle(Qt::FlatCap);
    QPen backRing(QColor(0x24, 0x8B, 0xE6, 150), 2.2);
    backRing.setCapStyle(Qt::FlatCap);
    p.save();
    p.translate(centre);
    p.rotate(-22.0);
    p.setPen(backRing);
    p.setBrush(Qt::NoBrush);
    p.drawArc(orbit, 0, 180 * 16);
    p.restore();

    QRadialGradient body(QPointF(23.0, 18.0), radius * 1.5);
    body.setColorAt(0.0, QColor(0x7F, 0xD0, 0xFF));
    body.setColorAt(0.55, QColor(0x24, 0x8B, 0xE6));
    body.setColorAt(1.0, QColor(0x0E, 0x4B, 0xA8));
    p.setBrush(body);
    p.setPen(QPen(QColor(0x0B, 0x3F, 0x8F), 0.8));
    p.drawEllipse(centre, radius, radius);

    // Glossy highlight.
    QLinearGradient gloss(QPointF(0, 6), QPointF(0, 26));
    gloss.setColorAt(0.0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(QPointF(30.0, 16.5), 15.0, 10.5);

    // Front half of the orbit with its moon.
    p.save();
    p.translate(centre);
    p.rotate(-22.0);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawArc(orbit, 180 * 16, 180 * 16);
    p.setPen(QPen(QColor(0x0B, 0x3F, 0x8F), 0.8));
    p.setBrush(QColor(0xFF, 0xC8, 0x3D));
    p.drawEllipse(QPointF(22.5, 4.25), 3.4, 3.4);
    p.restore();
    return image;
}

QImage ArtworkPainter::warningSign(int scale) {
    // 16 x 15 points: amber triangle with a dark exclamation mark.
    QImage image = blank(16, 15, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    QPainterPath triangle;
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
        QPainter p(&panel);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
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
    pieces.push_back({QStringLiteral("warnning.png"), warningSign(scale)});
    return pieces;
}

}  // namespace orv
