// GTK for the few windows the demo shows outside its OpenGL window: the setup dialog and the
// message boxes. GTK is started once, on the calling (main) thread, and never switches the C
// locale to the environment's: the rest of the demo parses numbers. Nothing here runs a main loop
// of its own.
#pragma once

namespace kit::sys {

// Starts GTK on its first call; false (then and on every later call) when no display can be opened.
bool startGtk();

// Runs GTK's pending events until the display has seen every change made so far, so a window just
// destroyed is gone from the screen before the caller goes on.
void settleGtk();

} // namespace kit::sys
