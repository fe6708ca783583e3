// Redraws the updater's images into its resources folder:
//   orv_artwork_painter RESOURCES_DIR
// writes images/*.png (1x and @2x) and icons/hicolor/NxN/apps/OrvUpdater.png.
#include "updater/resources/ImageStore.h"
#include "updater/resources/artwork/ArtworkPainter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Creates missing parent folders first; mkpath also succeeds when they already exist.
bool save(const QImage& image, const QDir& root, const QString& relativePath) {
    const QString path = root.filePath(relativePath);
    if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Must precede the QGuiApplication, which picks its platform while being constructed.
    // Offscreen lets the tool run without a display, and a platform already set in the environment
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // Checked after the application is built, because Qt removes the options it recognises from
    // argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCES_DIR\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (int scale : {1, 2}) {
        for (const auto& piece : orv::ArtworkPainter::allPieces(scale)) {
            QString name = piece.name;
            if (scale == 2) {
                name.replace(QStringLiteral(".png"), QStringLiteral("@2x.png"));
            }
            if (!save(piece.image, root, QStringLiteral("images/") + name)) {
                return 1;
            }
        }
    }
    // Sizes and paths come from ImageStore, so the files drawn are the ones productIcon() loads.
    for (int pixels : orv::ImageStore::kProductIconSizes) {
        if (!save(orv::ArtworkPainter::productIcon(pixels), root,
                  QStringLiteral("icons/") + orv::ImageStore::productIconPath(pixels))) {
            return 1;
        }
    }
    return 0;
}
