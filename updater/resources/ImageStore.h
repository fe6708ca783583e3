#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <array>

namespace orv {

// The updater's bundled images by file name ("warnning.png"). Loaded once and then served
// from memory; on high-density painting (ratio above 1) the "@2x" variant is used.
class ImageStore {
  public:
    // A null pixmap when no image of that name is bundled.
    static QPixmap imageNamed(const QString& name, qreal devicePixelRatio = 1.0);

    static QString resourcePath(const QString& name, bool highDensity);

    // The product icon in the sizes of the desktop's icon theme; 32 serves 1x, 64 serves 2x.
    static constexpr std::array<int, 4> kProductIconSizes{32, 64, 128, 256};
    static QIcon productIcon();
    // The icon file of one size, relative to the icons folder of the resources.
    static QString productIconPath(int pixels) {
        return QStringLiteral("hicolor/%1x%1/apps/OrvUpdater.png").arg(pixels);
    }
};

}  // namespace orv
