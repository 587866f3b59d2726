// Whether the window system still has the application's window. Another program can destroy it (on X11,
// any client may); the drawing calls then fail with X errors, which Xlib's default handler answers by
// ending the process on the spot. While the window is watched, errors about it only mark it lost, and its
// DestroyNotify does the same, so the shell ends the frame loop and cleans up in order. Nothing here
// changes the window; without X11 (offscreen) nothing is watched.
#pragma once

struct SDL_Window;
union SDL_Event;

namespace kit::app {

// Starts watching the window; errors about other resources go to the handler that was there before.
void watchForLostWindow(SDL_Window* window);

// Stops watching and puts the previous error handler back, once the X server has answered every request
// made so far. Call after the window has been destroyed, before SDL's video ends.
void stopWatchingForLostWindow();

// True once the window is known to be gone: its DestroyNotify has been seen in `event`, now or before, or
// a request about it failed.
bool isWindowLost(const SDL_Event* event = nullptr);

} // namespace kit::app
