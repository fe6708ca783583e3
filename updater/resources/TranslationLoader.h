#pragma once

#include <QLocale>
#include <QString>

namespace orv {

// Installs the updater's string table for a locale: Simplified Chinese, Traditional Chinese
// (Taiwan, Hong Kong, Macau and any locale written in Traditional script), Spanish, German,
// French, Brazilian Portuguese (for every Portuguese locale), Russian, Japanese, Korean,
// Arabic, Hebrew, and English for every other locale. A later call replaces the table installed
// before.
class TranslationLoader {
  public:
    // False when the table could not be loaded (texts then show their keys).
    static bool install(const QLocale& locale);
    // Removes the installed table, if any.
    static void uninstall();

    // Resource path of the compiled table chosen for `locale`.
    static QString tablePath(const QLocale& locale);
    // The CJK face that suits the table chosen for `locale`: Chinese glyphs take their
    // Simplified or Traditional shapes (and punctuation placement) from it; Japanese and Korean
    // take their own.
    static QString cjkFamily(const QLocale& locale);
    // True when the table chosen for `locale` is written right to left (Arabic, Hebrew).
    static bool isRightToLeft(const QLocale& locale);
    // The writing direction of the installed table.
    static Qt::LayoutDirection installedDirection();
    // The locale of the installed table; the system locale before any install.
    static QLocale installedLocale();
};

}  // namespace orv
