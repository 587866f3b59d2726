// Working windows on the test's X server as a viewer or a window manager would: xdotool for real
// pointer and key events and window searches, window state read from the server, the close
// request a window manager sends, and waiting with a deadline. Nothing here stands in for the
// server or for the program under test.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace xtools {

// Runs xdotool with these arguments and waits for it; true when it succeeded. Its standard output
// goes to *output when given.
bool xdotool(const std::vector<std::string>& args, std::string* output = nullptr);

// Calls done() every 20 ms until it holds or timeoutMs passes; returns whether it held.
bool waitFor(const std::function<bool()>& done, int timeoutMs);

// Waits up to timeoutMs for a visible window with exactly this title (of process pid when pid is
// not 0); its X window id, or "" when none appeared.
std::string waitForWindow(const std::string& title, int timeoutMs, int pid = 0);

// The visible windows with exactly this title (of process pid when not 0), as X window ids.
std::vector<std::string> findWindows(const std::string& title, int pid = 0);

// True when the window's _NET_WM_STATE holds the given state, e.g. "_NET_WM_STATE_ABOVE".
bool hasWindowState(const std::string& window, const char* state);

// Asks the window to close, as a window manager's close command does.
void requestClose(const std::string& window);

// Gives the window the keyboard and presses the keys on it ("Return", "Escape", ...).
bool pressKeysOn(const std::string& window, const std::vector<std::string>& keys);

// Guards a call that runs GLib's main loop until a person closes a window: when the loop still
// runs after `seconds`, the test process ends with exit code 98, saying what stayed open. Returns
// the GLib source to remove once the call has returned.
unsigned startWatchdog(int seconds, const char* what);

} // namespace xtools
