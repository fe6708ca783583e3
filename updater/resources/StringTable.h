#pragma once

#include <QString>

namespace orv {

// The texts of the string table that TranslationLoader installed, by their IDS_ keys.
class StringTable {
  public:
    // Text of `key` in the installed language; the key itself when the table lacks it.
    static QString currentLanguageDescription(const QString& key);
};

}  // namespace orv
