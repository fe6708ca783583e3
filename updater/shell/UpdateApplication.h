#pragma once

#include <QLocale>

namespace orv {

// Application-wide set-up of the updater before its window is made: the string table for the
// locale, fonts that fall back to that language's CJK face, the writing direction (right to
// left for Arabic and Hebrew) and the product icon on every window.
class UpdateApplication {
  public:
    // False when the string table could not be loaded (texts then show their keys).
    static bool prepare(const QLocale& locale);
};

}  // namespace orv
