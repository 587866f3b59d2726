// What the application's window really is, as the window system reports it. On X11 the OpenGL
// drawable is the X window itself, and SDL's idea of its size can be wrong: with no window
// manager, desktop full screen leaves the X window at its size while SDL reports the desktop's.
// So kit reads the X window's own geometry there, and SDL's drawable size elsewhere (offscreen).
// Nothing here changes the window.
#pragma once

#include <glm/vec2.hpp>

struct SDL_Window;
union SDL_Event;

namespace kit::app {

// The drawable's width and height in pixels, read from the window system now.
glm::ivec2 readDrawableSize(SDL_Window* window);

// Asks SDL to pass on the window system's own events, so that reportsNewGeometry can see them.
void watchWindowSystemEvents();

// True for an event in which the window system reports that this window's geometry changed.
bool reportsNewGeometry(const SDL_Event& event, SDL_Window* window);

} // namespace kit::app
