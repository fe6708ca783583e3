/*
 * Finds the margins of a window's frame. For an X11 window not yet visible it asks the window
 * manager and polls for the answer; in other cases, or without an answer, it uses the difference
 * between Qt's two geometries.
 */
#include "updater/shell/WindowFrame.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace orv {

namespace {

// xcb allocates replies with malloc and leaves them to the caller to free.
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// The 0 asks the server to create a missing atom, so XCB_ATOM_NONE means that the request failed.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// `length` counts 32-bit units, not bytes: 4 reads up to 16 bytes. The result is null on an error.
ReplyPtr<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window,
                                            xcb_atom_t name, xcb_atom_t type,
                                            std::uint32_t length) {
    return {
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr),
        &std::free};
}

bool supportedByWindowManager(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t atom) {
    const auto reply =
        property(connection, root, internAtom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!reply || reply->format != 32) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 40 bytes hold 10 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        if (atoms[i] == atom) {
            return true;
        }
    }
    return false;
}

// The frame the window manager announces for the unmapped `window`, if it answers in time.
std::optional<QMargins> requestFrameExtents(xcb_connection_t* connection, xcb_window_t window) {
    // The tree is queried only to learn the root window of this window's screen.
    const ReplyPtr<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    const xcb_atom_t request = internAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = internAtom(connection, "_NET_FRAME_EXTENTS");
    // Asking a manager that does not announce support would use up the whole wait below for
    // nothing.
    if (!tree || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE ||
        !supportedByWindowManager(connection, tree->root, request)) {
        return std::nullopt;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = request;
    // The request goes to the root window with the substructure masks, the way a window manager
    // receives client messages.
    xcb_send_event(connection, 0, tree->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    // The manager sets the property on the window; wait a little for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // Blocks the calling thread, for about half a second at worst, looking every 5 ms.
    while (std::chrono::steady_clock::now() < deadline) {
        const auto reply = property(connection, window, extents, XCB_ATOM_CARDINAL, 4);
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
            // left, right, top, bottom
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            // QMargins takes left, top, right, bottom, so the middle values swap: 1, 1, 30, 2
            // becomes QMargins(1, 30, 1, 2).
            return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

}  // namespace

QMargins WindowFrame::margins(QWidget* window) {
    if (window == nullptr) {
        return {};
    }
    // With the frame's top at 50 and the client area's at 80, the top margin is 30.
    const QMargins current(window->geometry().left() - window->frameGeometry().left(),
                           window->geometry().top() - window->frameGeometry().top(),
                           window->frameGeometry().right() - window->geometry().right(),
                           window->frameGeometry().bottom() - window->geometry().bottom());
    const auto* x11 = qApp != nullptr && QGuiApplication::platformName() == "xcb"
                          ? qApp->nativeInterface<QNativeInterface::QX11Application>()
                          : nullptr;
    // A visible window needs no request, as its current geometry is used.
    if (x11 == nullptr || x11->connection() == nullptr || window->isVisible()) {
        return current;
    }
    // winId creates the native window if there is none yet, giving the manager something to set
    // the property on. An answer of all zeros still counts as an answer.
    const auto extents = requestFrameExtents(x11->connection(), xcb_window_t(window->winId()));
    return extents.value_or(current);
}

}  // namespace orv
