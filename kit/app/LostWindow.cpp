// Watching the X window through Xlib's error handler and SDL's window-system events. See LostWindow.h.
#include "kit/app/LostWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace kit::app {

namespace {

Display* sDisplay = nullptr;
Window sWatched = 0;
bool sLost = false;
XErrorHandler sPrevious = nullptr;

// Besides errors about the window itself, SDL's own handling of its events (full screen) asks about windows
// that went with it; on SDL's connection a missing window or drawable has no other cause.
int onXError(Display* display, XErrorEvent* error) {
    const bool aboutGoneWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (sWatched != 0 && (error->resourceid == sWatched || (display == sDisplay && aboutGoneWindow))) {
        sLost = true;
        return 0;
    }
    return sPrevious != nullptr ? sPrevious(display, error) : 0;
}

} // namespace

void watchForLostWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    sDisplay = info.info.x11.display;
    sWatched = info.info.x11.window;
    sLost = false;
    sPrevious = XSetErrorHandler(onXError);
}

void stopWatchingForLostWindow() {
    if (sWatched == 0) {
        return;
    }
    // Replies to requests still on their way (the window's own destruction) reach this handler first.
    XSync(sDisplay, False);
    // GTK puts in a handler of its own when it starts (a box shown during setup): that one stays.
    const XErrorHandler current = XSetErrorHandler(sPrevious);
    if (current != onXError) {
        XSetErrorHandler(current);
    }
    sDisplay = nullptr;
    sWatched = 0;
    sPrevious = nullptr;
}

bool isWindowLost(const SDL_Event* event) {
    if (event != nullptr && sWatched != 0 && event->type == SDL_SYSWMEVENT && event->syswm.msg != nullptr &&
        event->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event->syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == sWatched) {
            sLost = true;
        }
    }
    return sLost;
}

} // namespace kit::app
