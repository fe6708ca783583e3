#include "updater/resources/ImageStore.h"

#include <QFile>
#include <QImageReader>
#include <QPixmapCache>

namespace orv {

namespace {
// Without format detection: with it, Qt asks every image-format plug-in whether it reads PNG,
// loading each of them.
QPixmap readPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
}  // namespace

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
    // Pixmaps, not files: the icon would probe a file's format.
    for (int pixels : kProductIconSizes) {
        icon.addPixmap(readPng(QStringLiteral(":/icons/") + productIconPath(pixels)));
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
        pixmap = readPng(resourcePath(name, true));
        pixmap.setDevicePixelRatio(2.0);
    } else {
        pixmap = readPng(resourcePath(name, false));
        pixmap.setDevicePixelRatio(1.0);
    }
    if (!pixmap.isNull()) {
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

}  // namespace orv
