// Modal error message box with no owner window, the error icon, the caption as its title and one
// OK button (a GTK message dialog). The caption and text are also written to standard error, so
// that a machine with no display still shows why the program stopped.
#pragma once

#include <functional>
#include <string>

namespace kit::sys {

// Where a box stands among the other windows.
enum class BoxStacking { Ordinary, KeptAbove };

// Writes "caption: text" to standard error, then shows the box with the keyboard and blocks until the
// viewer closes it (OK, Enter, Esc or the window manager's close) or a termination signal arrives;
// KeptAbove, or an open window of the program that is kept above others, keeps it above other windows.
// Returns at once when no display can show it or the program has been asked to end. Call on the main
// thread.
void messageBox(const char* text, const char* caption, BoxStacking stacking = BoxStacking::Ordinary);

// The application shell says when it opens (true) and closes (false) a window that is kept above
// all others: while one is open every box is kept above too, or it would open below that window
// (full screen, usually) where the viewer cannot see it.
void setKeptAboveWindowOpen(bool open);

// Tests take the boxes instead of a person: the handler receives each box in place of the
// display (standard error still gets the text). An empty function restores the display.
using MessageBoxHandler =
    std::function<void(const std::string& text, const std::string& caption, BoxStacking stacking)>;
void setMessageBoxHandler(MessageBoxHandler handler);

} // namespace kit::sys
