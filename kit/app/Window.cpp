/*
 * Reads the drawable size from SDL, or 0 x 0 when there is no SDL window.
 */
#include "kit/app/Window.h"

#include <SDL.h>

namespace kit::app {

glm::ivec2 Window::getSize() const {
    glm::ivec2 size{0, 0};
    if (mWindow != nullptr) {
        SDL_GL_GetDrawableSize(mWindow, &size.x, &size.y);
    }
    return size;
}

} // namespace kit::app
