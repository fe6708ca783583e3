#pragma once

#include <QString>

#include <functional>

class QObject;

namespace orv {

// Hands a stored package to the desktop.
class PackageOpener {
  public:
    // Shows the package in the desktop's file manager. False when no file manager answered.
    static bool openWithFileManager(const QString& path);

    // Opens the package with the default application for its type through `opener` (xdg-open),
    // and tells `done` whether something took it: the opener's exit status, or, when it still
    // runs after `patience` ms (a program it started in the foreground), yes. `done` is called
    // once, later, from the event loop, unless `context` goes first, which ends the opener.
    static void openWithDefaultApplication(const QString& path, QObject* context,
                                           std::function<void(bool opened)> done,
                                           const QString& opener = QStringLiteral("xdg-open"),
                                           int patience = kPatience);

    static constexpr int kPatience = 10000;
};

}  // namespace orv
