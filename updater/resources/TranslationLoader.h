#pragma once

#include <QLocale>
#include <QString>

namespace orv {

// Installs the updater's string table for a locale: Chinese for any Chinese locale,
// English otherwise. A later call replaces the table installed before.
class TranslationLoader {
  public:
    // False when the table could not be loaded (texts then show their keys).
    static bool install(const QLocale& locale);
    // Removes the installed table, if any.
    static void uninstall();

    // Resource path of the compiled table chosen for `locale`.
    static QString tablePath(const QLocale& locale);
};

}  // namespace orv
