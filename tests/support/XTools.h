// Working windows on the test's X server as a viewer or a window manager would: xdotool for real
// pointer and key events and window searches, window state read from the server, the close
// request a window manager sends, and waiting with a deadline. Nothing here stands in for the
// server or for the program under test.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct _XDisplay; // Xlib's Display, without Xlib's macros

namespace xtools {

// Runs xdotool with these arguments and waits for it; true when it succeeded. Its standard output
// goes to *output when given.
bool xdotool(const std::vector<std::string>& args, std::string* output = nullptr);

// How long a test waits for what should come (a window, a key's effect, an exit) before it calls it a
// failure. Every wait ends as soon as its event comes, so this bounds only a fault: it lies far above
// what the slowest wait takes on a busy 2-core machine in the sanitizer build.
constexpr int kPatienceMs = 120000;

// Calls done() every 20 ms until it holds or timeoutMs passes; returns whether it held.
bool waitFor(const std::function<bool()>& done, int timeoutMs = kPatienceMs);

// Waits for a visible window with exactly this title (of process pid when pid is not 0); its X
// window id, or "" when none appeared within kPatienceMs.
std::string waitForWindow(const std::string& title, int pid = 0);

// The visible windows with exactly this title (of process pid when not 0), as X window ids.
std::vector<std::string> findWindows(const std::string& title, int pid = 0);

// A window property that holds a list of 32-bit values (atoms, windows, hints); empty when the
// window has none.
std::vector<unsigned long> windowProperty(_XDisplay* display, unsigned long window, const char* name);

// True when the window's _NET_WM_STATE holds the given state, e.g. "_NET_WM_STATE_ABOVE".
bool hasWindowState(const std::string& window, const char* state);

// Asks the window to close, as a window manager's close command does.
void requestClose(const std::string& window);

// Destroys the window from a connection of the test's own, as any other program on the display may.
void destroyWindow(const std::string& window);

// Gives the window the keyboard and presses the keys on it ("Return", "Escape", ...).
bool pressKeysOn(const std::string& window, const std::vector<std::string>& keys);

// Presses the keys on whichever window has the keyboard, as a viewer at the keyboard would.
bool pressKeys(const std::vector<std::string>& keys);

// True when the keyboard's focus is on the window or inside it (GTK keeps it on a child).
bool hasKeyboard(const std::string& window);

// The window manager's stacking order of its client windows, bottom to top
// (_NET_CLIENT_LIST_STACKING); empty without a window manager.
std::vector<std::string> stackingOrder();

// The screen's pixels where the window is, as the viewer sees them: 0xRRGGBB, row by row, over
// the window's width and height. Empty when the window is not all on the screen.
std::vector<unsigned> screenOver(const std::string& window);

// Guards a call that runs GLib's main loop until a person closes a window: when the loop still
// runs after twice kPatienceMs (the waits inside it come first), the test process ends with exit
// code 98, saying what stayed open. Returns the GLib source to remove once the call has returned.
unsigned startWatchdog(const char* what);

} // namespace xtools
