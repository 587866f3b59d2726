// Message boxes through SDL; standard error always gets the same words.
#include "kit/sys/MessageBox.h"

#include <SDL.h>
#include <cstdio>

namespace kit::sys {

namespace {
MessageBoxHandler& handler() {
    static MessageBoxHandler sHandler;
    return sHandler;
}
} // namespace

void messageBox(const char* text, const char* caption, unsigned flags) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (handler()) {
        handler()(text, caption, flags);
        return;
    }
    // Fails at once (and so never blocks) where no display can show a box.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

void setMessageBoxHandler(MessageBoxHandler h) {
    handler() = std::move(h);
}

} // namespace kit::sys
