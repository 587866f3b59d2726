/*
 * Reads the drawable's size from the X window's own attributes when SDL runs on X11, and otherwise
 * from SDL's drawable size. It also picks out ConfigureNotify events for this window from SDL's
 * window-system events. x11Info fills SDL's window-manager info and succeeds only on X11.
 * reportsNewGeometry sees those events only once watchWindowSystemEvents has enabled them.
 */
#include "kit/app/DrawableSize.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace kit::app {

namespace {

bool x11Info(SDL_Window* window, SDL_SysWMinfo* info) {
    // SDL_GetWindowWMInfo needs the version field filled before the call.
    SDL_VERSION(&info->version);
    return SDL_GetWindowWMInfo(window, info) == SDL_TRUE && info->subsystem == SDL_SYSWM_X11;
}

} // namespace

glm::ivec2 readDrawableSize(SDL_Window* window) {
    SDL_SysWMinfo info;
    XWindowAttributes attributes;
    // XGetWindowAttributes returns 0 on failure, which falls through to SDL's size.
    if (x11Info(window, &info) && XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0) {
        return {attributes.width, attributes.height};
    }
    glm::ivec2 size{0, 0};
    SDL_GL_GetDrawableSize(window, &size.x, &size.y);
    return size;
}

void watchWindowSystemEvents() {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool reportsNewGeometry(const SDL_Event& event, SDL_Window* window) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return false;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    SDL_SysWMinfo info;
    return x.type == ConfigureNotify && x11Info(window, &info) && x.xconfigure.window == info.info.x11.window;
}

} // namespace kit::app
