// The application's one window.
#pragma once

#include <glm/vec2.hpp>
#include <memory>

struct SDL_Window;

namespace kit::app {

class Window {
public:
    explicit Window(SDL_Window* window) : mWindow(window) {}

    // Current size in pixels: the drawable's, as the window system last reported it (the shell
    // reads it after creating the window and after every change, between frames).
    glm::ivec2 getSize() const { return mSize; }
    int getWidth() const { return mSize.x; }
    int getHeight() const { return mSize.y; }
    // The native window behind it (the SDL window).
    void* getNative() const { return mWindow; }

private:
    friend class Launcher;

    SDL_Window* mWindow;
    glm::ivec2 mSize{0, 0};
};

using WindowRef = std::shared_ptr<Window>;

} // namespace kit::app
