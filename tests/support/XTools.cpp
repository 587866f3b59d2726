// X window helpers for tests; see the header.
#include "tests/support/XTools.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace xtools {

namespace {

// The title as an anchored regular expression for xdotool's search.
std::string exactTitlePattern(const std::string& title) {
    // Each character with a meaning in a regular expression is escaped, so the title "a.b" becomes
    // "^a\.b$" and matches only that title, not "axb" or "a.bc".
    std::string pattern = "^";
    for (char c : title) {
        if (std::strchr(".[]()*+?^$\\|{}", c) != nullptr) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "$";
}

} // namespace

bool xdotool(const std::vector<std::string>& args, std::string* output) {
    // g_spawn_sync takes non-const char*, so argv points into `program` and the copies, which live
    // until the call returns.
    std::vector<char*> argv;
    std::string program = "xdotool";
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gint status = 0;
    GError* error = nullptr;
    // G_SPAWN_SEARCH_PATH finds xdotool on PATH; only standard output is captured, and the call
    // blocks until xdotool exits.
    const gboolean spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                                          nullptr, &status, &error);
    if (!spawned) {
        // Only a process that could not be started counts as a test failure here.
        ADD_FAILURE() << "xdotool: " << error->message;
        g_error_free(error);
        return false;
    }
    if (output != nullptr) {
        *output = out != nullptr ? out : "";
    }
    g_free(out);
    // A nonzero exit status gives false without a test failure; the caller decides what that
    // means.
    return g_spawn_check_wait_status(status, nullptr);
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // done() is tried once more after each sleep before the deadline is checked, so a condition
    // that already holds returns true even with a timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> findWindows(const std::string& title, int pid) {
    std::vector<std::string> args = {"search", "--onlyvisible"};
    if (pid != 0) {
        // With --all every criterion must match, so the pid and the name both narrow the search
        // instead of either one sufficing.
        args.insert(args.end(), {"--all", "--pid", std::to_string(pid)});
    }
    args.insert(args.end(), {"--name", exactTitlePattern(title)});
    std::string out;
    std::vector<std::string> windows;
    // A search whose xdotool run fails gives an empty list, the same as no match.
    if (!xdotool(args, &out)) {
        return windows;
    }
    std::istringstream lines(out);
    // xdotool prints one decimal window id per line; blank lines are skipped.
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            windows.push_back(line);
        }
    }
    return windows;
}

std::string waitForWindow(const std::string& title, int pid) {
    std::vector<std::string> windows;
    // Each try keeps its search, so on timeout the list is empty and "" comes back; of several
    // matching windows the first listed is taken.
    waitFor([&] {
        windows = findWindows(title, pid);
        return !windows.empty();
    });
    return windows.empty() ? "" : windows.front();
}

std::vector<unsigned long> windowProperty(Display* display, unsigned long window, const char* name) {
    std::vector<unsigned long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // At most 1024 32-bit items are read in one request, of any type, and the property is not
    // deleted.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) == Success &&
        data != nullptr) {
        // Xlib hands 32-bit items over as longs.
        const long* items = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            values.push_back(static_cast<unsigned long>(items[i]));
        }
        XFree(data);
    }
    return values;
}

bool hasWindowState(const std::string& window, const char* state) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    // The id is the decimal string xdotool prints; std::stoul throws std::invalid_argument on an
    // empty id such as waitForWindow's timeout result.
    const std::vector<unsigned long> atoms = windowProperty(display, std::stoul(window), "_NET_WM_STATE");
    const bool found = std::find(atoms.begin(), atoms.end(), XInternAtom(display, state, False)) != atoms.end();
    XCloseDisplay(display);
    return found;
}

void requestClose(const std::string& window) {
    Display* display = XOpenDisplay(nullptr);
    // On failure ASSERT_NE ends the test and returns from this function before anything is sent.
    ASSERT_NE(display, nullptr);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an event mask of 0 the event goes to the client that created the window; XCloseDisplay
    // flushes it to the server.
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

void destroyWindow(const std::string& window) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XDestroyWindow(display, std::stoul(window));
    // XSync waits until the server has handled the destroy, so the window is gone when this
    // returns.
    XSync(display, False);
    XCloseDisplay(display);
}

bool pressKeysOn(const std::string& window, const std::vector<std::string>& keys) {
    // windowfocus --sync waits until the window has the focus before any key is sent; keys follow
    // 30 ms apart.
    std::vector<std::string> args = {"windowfocus", "--sync", window, "key", "--delay", "30"};
    args.insert(args.end(), keys.begin(), keys.end());
    return xdotool(args);
}

bool pressKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"key", "--delay", "30"};
    args.insert(args.end(), keys.begin(), keys.end());
    return xdotool(args);
}

bool hasKeyboard(const std::string& window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const ::Window wanted = std::stoul(window);
    ::Window at = None;
    int revert = 0;
    XGetInputFocus(display, &at, &revert);
    bool found = false;
    // Walks from the focused window up through its parents until the root; None and PointerRoot
    // mean no window holds the focus. With focus on a child C of window W, the first pass sees C,
    // moves to W, and the second pass finds it.
    while (!found && at != None && at != PointerRoot && at != DefaultRootWindow(display)) {
        found = at == wanted;
        ::Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, at, &root, &parent, &children, &count) == 0) {
            break;
        }
        if (children != nullptr) {
            XFree(children);
        }
        at = parent;
    }
    XCloseDisplay(display);
    return found;
}

std::vector<std::string> stackingOrder() {
    std::vector<std::string> windows;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return windows;
    }
    for (unsigned long id : windowProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING")) {
        // Ids become decimal strings, the form xdotool and the other helpers use.
        windows.push_back(std::to_string(id));
    }
    XCloseDisplay(display);
    return windows;
}

std::vector<unsigned> screenOver(const std::string& window) {
    std::vector<unsigned> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return pixels;
    }
    const ::Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    ::Window child = None;
    int x = 0, y = 0;
    // The window's origin is translated to root coordinates, and the whole window must fit on the
    // screen, else the result is empty.
    if (XGetWindowAttributes(display, std::stoul(window), &attributes) != 0 &&
        XTranslateCoordinates(display, std::stoul(window), root, 0, 0, &x, &y, &child) && x >= 0 && y >= 0 &&
        x + attributes.width <= DisplayWidth(display, DefaultScreen(display)) &&
        y + attributes.height <= DisplayHeight(display, DefaultScreen(display))) {
        // Reading from the root gives what the screen shows there, including any window lying over
        // this one.
        XImage* image = XGetImage(display, root, x, y, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            for (int row = 0; row < attributes.height; ++row) {
                for (int column = 0; column < attributes.width; ++column) {
                    // The mask keeps the low 24 bits of each pixel, dropping anything above them.
                    pixels.push_back(static_cast<unsigned>(XGetPixel(image, column, row) & 0xffffff));
                }
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return pixels;
}

unsigned startWatchdog(const char* what) {
    // 2 * 120000 / 1000 gives 240 seconds; the lambda captures nothing, so it converts to a GLib
    // callback, and `what` is kept as a pointer, so it must stay valid while the source lives.
    return g_timeout_add_seconds(
        static_cast<guint>(2 * kPatienceMs / 1000),
        [](gpointer data) -> gboolean {
            std::fprintf(stderr, "%s was still open after the watchdog's time\n", static_cast<const char*>(data));
            // _exit does not flush stdio, so stderr is flushed first to keep the message.
            std::fflush(stderr);
            _exit(98);
        },
        const_cast<char*>(what));
}

} // namespace xtools
