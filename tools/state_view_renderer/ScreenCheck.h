#pragma once

#include <QStringList>

class QMessageBox;
class QWidget;

namespace orv {

// Finds what a reviewer would see as broken on a screen of the update window: text that is
// clipped by its field, its button or the window, and texts that run into each other or into
// the window's images and bar.
class ScreenCheck {
  public:
    // Problems of the window's visible texts, buttons and pictures; empty when none.
    static QStringList windowProblems(const QWidget& window);
    // Problems of the quit confirmation shown over a window `windowWidth` wide.
    static QStringList sheetProblems(const QMessageBox& sheet, int windowWidth);
};

}  // namespace orv
