#include "updater/resources/ImageStore.h"

#include <QFile>
#include <QPixmapCache>

namespace orv {

QString ImageStore::resourcePath(const QString& name, bool highDensity) {
    QString file = name;
    if (highDensity) {
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        file.insert(dot < 0 ? file.size() : dot, QStringLiteral("@2x"));
    }
    return QStringLiteral(":/images/") + file;
}

QIcon ImageStore::productIcon() {
    QIcon icon;
    for (int pixels : kProductIconSizes) {
        icon.addFile(QStringLiteral(":/icons/") + productIconPath(pixels), QSize(pixels, pixels));
    }
    return icon;
}

QPixmap ImageStore::imageNamed(const QString& name, qreal devicePixelRatio) {
    const bool highDensity = devicePixelRatio > 1.0;
    const QString key = QStringLiteral("orv-image:%1:%2").arg(name).arg(highDensity ? 2 : 1);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    if (highDensity && QFile::exists(resourcePath(name, true))) {
        pixmap.load(resourcePath(name, true), "PNG");
        pixmap.setDevicePixelRatio(2.0);
    } else {
        pixmap.load(resourcePath(name, false), "PNG");
        pixmap.setDevicePixelRatio(1.0);
    }
    if (!pixmap.isNull()) {
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

}  // namespace orv
