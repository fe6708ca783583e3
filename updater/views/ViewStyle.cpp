#include "updater/views/ViewStyle.h"

#include "updater/resources/TranslationLoader.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace orv {

QColor colorFromRGBA(quint32 rgba) {
    const double red = static_cast<double>(rgba >> 24) / 255.0;
    const double green = static_cast<double>((rgba >> 16) & 0xFFu) / 255.0;
    const double blue = static_cast<double>((rgba >> 8) & 0xFFu) / 255.0;
    const double alpha = static_cast<double>(rgba & 0xFFu) / 255.0;
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
                            static_cast<float>(blue), static_cast<float>(alpha));
}

QFont ViewStyle::boldSystemFont(int size) {
    QFont font = QGuiApplication::font();
    font.setBold(true);
    font.setPixelSize(size);
    return font;
}

QFont ViewStyle::userFont(int size) {
    QFont font;
    font.setPixelSize(size);
    return font;
}

QString ViewStyle::cjkFamily() {
    return TranslationLoader::cjkFamily(TranslationLoader::installedLocale());
}

bool ViewStyle::cjkFirst() {
    const QLocale::Language language = TranslationLoader::installedLocale().language();
    return language == QLocale::Chinese || language == QLocale::Japanese ||
           language == QLocale::Korean;
}

void ViewStyle::applyApplicationFont() {
    // Elsewhere the system's fallback finds a face for a glyph the system font lacks; naming the
    // CJK face here would open it (several MiB) for every window.
    if (!cjkFirst()) {
        return;
    }
    QFont font = QGuiApplication::font();
    font.setFamilies({QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), cjkFamily()});
    QGuiApplication::setFont(font);
}

QFont ViewStyle::arialFont(int size) {
    static const QString family = [] {
        const QString arial = QStringLiteral("Arial");
        const QString liberation = QStringLiteral("Liberation Sans");
        if (QFontDatabase::hasFamily(arial) || !QFontDatabase::hasFamily(liberation)) {
            return arial;
        }
        return liberation;
    }();
    QFont font(family);
    // The underline is placed by the first face. CJK glyphs reach further below the baseline
    // than Latin ones, so in Chinese, Japanese and Korean the CJK face leads and the underline
    // clears them; elsewhere no CJK face is named (see applyApplicationFont).
    if (cjkFirst()) {
        font.setFamilies({cjkFamily(), family});
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(size);
    return font;
}

}  // namespace orv
