#pragma once

#include <QString>

namespace orv {

// The updater's persistent user defaults (a QSettings file under $XDG_CONFIG_HOME).
class UpdateDefaults {
  public:
    // The browser's process name, and the name of the folders the updater keeps its settings,
    // state and cache in.
    static constexpr const char* kBrowserName = "OrvBrowser";
    static constexpr const char* kVersionKey = "updateVersionKey";

    // Stores the installed version and writes it out at once. False when it could not be written.
    static bool storeVersion(const QString& version);
    // The stored installed version; empty when nothing is stored.
    static QString storedVersion();
};

}  // namespace orv
