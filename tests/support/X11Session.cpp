#include "tests/support/X11Session.h"

#include "tests/support/ChildSignal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace orv::test {

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Runs `argv` as a child that is ended when this process ends.
pid_t spawn(std::vector<std::string> argv, int keepFd = -1) {
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd) {
            ::close(fd);
        }
    }
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

X11Session::X11Session() {
    int fds[2];
    if (::pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen",
                     "0", "1280x1024x24"},
                    fds[1]);
    ::close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char buffer[16];
    while (::poll(&wait, 1, 20000) > 0) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        number.append(buffer, std::size_t(n));
        if (number.back() == '\n') {
            break;
        }
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
        number.pop_back();
    }
    if (number.empty()) {
        error_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + number;
    connection_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        error_ = "cannot connect to " + display_;
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    ::setenv("DISPLAY", display_.c_str(), 1);
    manager_ = spawn({"openbox", "--sm-disable"});
    if (!waitUntil([this] { return managerRuns(); }, std::chrono::seconds(20))) {
        error_ = "openbox did not start";
    }
}

X11Session::~X11Session() {
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
    for (pid_t pid : {manager_, server_}) {
        if (pid > 0) {
            signalChild(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
}

xcb_atom_t X11Session::atom(const char* name) {
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, std::uint16_t(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> X11Session::property(xcb_window_t window, const char* name,
                                                xcb_atom_t type) {
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, window, atom(name), type, 0, 1024),
                               nullptr),
        &std::free);
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

bool X11Session::managerRuns() {
    return !property(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
}

std::vector<xcb_window_t> X11Session::stacking() {
    return property(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

xcb_window_t X11Session::activeWindow() {
    const auto value = property(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return value.empty() ? 0 : value[0];
}

xcb_window_t X11Session::inputFocus() {
    const ReplyPtr<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr),
        &std::free);
    return reply ? reply->focus : 0;
}

xcb_window_t X11Session::transientFor(xcb_window_t window) {
    const auto value = property(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return value.empty() ? 0 : value[0];
}

bool X11Session::hasState(xcb_window_t window, const char* state) {
    const xcb_atom_t wanted = atom(state);
    for (std::uint32_t value : property(window, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
        if (value == wanted) {
            return true;
        }
    }
    return false;
}

bool X11Session::offersMaximize(xcb_window_t window) {
    // flags, functions, decorations, ...; functions and decorations count when their flag is set.
    constexpr std::uint32_t kFunctionsFlag = 1, kDecorationsFlag = 2;
    constexpr std::uint32_t kAll = 1, kMaximizeFunction = 1u << 4, kMaximizeDecoration = 1u << 6;
    const auto hints = property(window, "_MOTIF_WM_HINTS", atom("_MOTIF_WM_HINTS"));
    if (hints.size() < 3) {
        return true;
    }
    const auto allows = [&](std::uint32_t flag, std::uint32_t value, std::uint32_t bit) {
        // With the "all" bit set, the other bits name what is taken away.
        return !(hints[0] & flag) || (((value & kAll) != 0) != ((value & bit) != 0));
    };
    return allows(kFunctionsFlag, hints[1], kMaximizeFunction) ||
           allows(kDecorationsFlag, hints[2], kMaximizeDecoration);
}

QRect X11Session::frameGeometry(xcb_window_t client) {
    // The frame is the client's child of the root among its ancestors.
    xcb_window_t window = client;
    for (;;) {
        const ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr),
            &std::free);
        if (!tree) {
            return {};
        }
        if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) {
            break;
        }
        window = tree->parent;
    }
    const ReplyPtr<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr),
        &std::free);
    if (!geometry) {
        return {};
    }
    return QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                 geometry->height + 2 * geometry->border_width);
}

QRect X11Session::rootGeometry() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
}

}  // namespace orv::test
