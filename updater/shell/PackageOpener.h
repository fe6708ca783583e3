#pragma once

#include <QString>

namespace orv {

// Hands a stored package to the desktop.
class PackageOpener {
  public:
    // Shows the package in the desktop's file manager. False when no file manager answered.
    static bool openWithFileManager(const QString& path);
    // Opens the package with the default application for its type.
    static bool openWithDefaultApplication(const QString& path);
};

}  // namespace orv
