#pragma once

#include <QMargins>

class QWidget;

namespace orv {

// The frame that the window manager puts around a top-level window.
class WindowFrame {
  public:
    // Margins of the frame around `window`'s client area. Before the window is first shown an X11
    // window manager is asked for the frame it will add (_NET_REQUEST_FRAME_EXTENTS); without one
    // (or on other platforms) the margins the window has now, none before it is shown.
    static QMargins margins(QWidget* window);
};

}  // namespace orv
