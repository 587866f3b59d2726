// The application's one window.
#pragma once

#include <glm/vec2.hpp>
#include <memory>

struct SDL_Window;

namespace kit::app {

class Window {
public:
    explicit Window(SDL_Window* window) : mWindow(window) {}

    // Current size in pixels, read live.
    glm::ivec2 getSize() const;
    int getWidth() const { return getSize().x; }
    int getHeight() const { return getSize().y; }
    // The native window behind it (the SDL window).
    void* getNative() const { return mWindow; }

private:
    SDL_Window* mWindow;
};

using WindowRef = std::shared_ptr<Window>;

} // namespace kit::app
