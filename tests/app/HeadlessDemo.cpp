// The whole demo with fixed settings in place of the setup dialog (640 x 480, windowed, or full
// screen when the second argument is "fullscreen"; 60 frames per second; always on top, as the
// dialog always asks), for running without a person: the given number of seconds after the
// first frame (so a slow setup on a loaded machine does not eat them) an Esc key event is sent
// to the window, as a viewer's key press would arrive. Prints the last music position and the
// frame count on standard output.
#include "app/RunDemo.h"
#include "ds/Music.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const bool fullScreen = argc > 2 && std::strcmp(argv[2], "fullscreen") == 0;
    std::atomic<bool> done{false};
    std::atomic<bool> playing{false};
    std::thread escape([&] {
        while (!done && !playing) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&event);
    });
    uint32_t frames = 0;
    int order = 0, row = 0;
    kit::app::LaunchHooks hooks;
    hooks.afterFrame = [&](kit::app::App& app) {
        playing = true;
        frames = app.getElapsedFrames();
        order = ds::getOrder();
        row = ds::getRow();
    };
    const int code = runDemo(
        [fullScreen](kit::app::Settings* settings) {
            settings->setFullScreen(fullScreen);
            settings->setAlwaysOnTop(true);
        },
        hooks);
    done = true;
    escape.join();
    std::printf("frames %u order %d row %d\n", frames, order, row);
    return code;
}
