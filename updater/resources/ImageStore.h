#pragma once

#include <QPixmap>
#include <QString>

namespace orv {

// The updater's bundled images by file name ("warnning.png"). Loaded once and then served
// from memory; on high-density painting (ratio above 1) the "@2x" variant is used.
class ImageStore {
  public:
    // A null pixmap when no image of that name is bundled.
    static QPixmap imageNamed(const QString& name, qreal devicePixelRatio = 1.0);

    static QString resourcePath(const QString& name, bool highDensity);
};

}  // namespace orv
