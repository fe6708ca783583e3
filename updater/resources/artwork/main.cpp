// Writes the updater's images into a folder: orv_artwork_painter OUTDIR
#include "updater/resources/artwork/ArtworkPainter.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (int scale : {1, 2}) {
        for (const auto& piece : orv::ArtworkPainter::allPieces(scale)) {
            QString name = piece.name;
            if (scale == 2) {
                name.replace(QStringLiteral(".png"), QStringLiteral("@2x.png"));
            }
            if (!piece.image.save(out.filePath(name), "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
    }
    return 0;
}
