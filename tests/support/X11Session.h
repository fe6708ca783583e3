#pragma once

#include <xcb/xcb.h>

#include <QRect>

#include <sys/types.h>
#include <string>
#include <vector>

namespace orv::test {

// A virtual X server (Xvfb) with a window manager (openbox), started for this test process and
// ended with it. Answers what the window manager and the server know about the windows.
class X11Session {
  public:
    // Starts both and waits (bounded) until the manager runs. On failure error() says why.
    X11Session();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    const std::string& error() const { return error_; }
    // The DISPLAY value, e.g. ":3".
    const std::string& display() const { return display_; }

    // Managed client windows, bottom to top.
    std::vector<xcb_window_t> stacking();
    xcb_window_t activeWindow();
    xcb_window_t inputFocus();
    xcb_window_t transientFor(xcb_window_t window);
    bool hasState(xcb_window_t window, const char* state);
    // Whether the client's Motif hints allow the manager to offer maximizing it (no hints: yes).
    bool offersMaximize(xcb_window_t window);
    // The frame the manager put around `client`, in root coordinates.
    QRect frameGeometry(xcb_window_t client);
    QRect rootGeometry();

  private:
    xcb_atom_t atom(const char* name);
    std::vector<std::uint32_t> property(xcb_window_t window, const char* name, xcb_atom_t type);
    bool managerRuns();

    std::string error_;
    std::string display_;
    pid_t server_ = -1;
    pid_t manager_ = -1;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

}  // namespace orv::test
