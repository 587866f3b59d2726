// The whole demo with fixed settings in place of the setup dialog (640 x 480, windowed, or full
// screen when the second argument is "fullscreen"; 60 frames per second; always on top, as the
// dialog always asks), for running without a person. Once it has drawn the given number of frames
// and the music has been heard past its first row, an Esc key event is sent to the window, as a
// viewer's key press would arrive: the run waits for those events, never for a time, so a slow or
// loaded machine only makes it longer. Prints the last music position and the frame count on
// standard output.
#include "app/RunDemo.h"
#include "ds/Music.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const uint32_t framesBeforeEscape = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 10;
    const bool fullScreen = argc > 2 && std::strcmp(argv[2], "fullscreen") == 0;
    uint32_t frames = 0;
    int order = 0, row = 0;
    bool escapeSent = false;
    kit::app::LaunchHooks hooks;
    hooks.afterFrame = [&](kit::app::App& app) {
        frames = app.getElapsedFrames();
        order = ds::getOrder();
        row = ds::getRow();
        if (!escapeSent && frames >= framesBeforeEscape && (order > 0 || row > 0)) {
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.state = SDL_PRESSED;
            event.key.keysym.sym = SDLK_ESCAPE;
            SDL_PushEvent(&event);
            escapeSent = true;
        }
    };
    const int code = runDemo(
        [fullScreen](kit::app::Settings* settings) {
            settings->setFullScreen(fullScreen);
            settings->setAlwaysOnTop(true);
        },
        hooks);
    std::printf("frames %u order %d row %d\n", frames, order, row);
    return code;
}
