// The application shell over SDL2: the settings function before the window, then one window
// with an OpenGL 3.2 core context, setup, the frame loop (update, draw, present, pacing; keys
// between frames) and cleanup. Only the operations the demo needs.
#pragma once

#include "kit/app/KeyEvent.h"
#include "kit/app/Settings.h"
#include "kit/app/Window.h"

#include <cstdint>
#include <functional>

struct SDL_Window;

namespace kit::app {

class App {
public:
    App() = default;
    virtual ~App() = default;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Once, after the window and its context exist and before the first frame.
    virtual void setup() {}
    // Once per frame, before draw.
    virtual void update() {}
    // Once per frame; the shell presents afterwards.
    virtual void draw() {}
    // For each key pressed in the window, between frames.
    virtual void keyDown(KeyEvent) {}
    // Once, when the loop has ended (also when quit was asked during setup, and when setup or a frame threw:
    // then before the exception goes on).
    virtual void cleanup() {}

    // No further frame runs; cleanup follows.
    void quit() { mQuitRequested = true; }
    bool isQuitRequested() const { return mQuitRequested; }
    // Hides the mouse cursor over the window.
    void hideCursor();
    bool isFullScreen() const;
    // Desktop full screen (the display's mode never changes) or back to the window.
    void setFullScreen(bool fullScreen, const FullScreenOptions& options = FullScreenOptions());
    WindowRef getWindow() const { return mWindow; }
    // Frames begun so far; advanced before every update, also while the demo is paused.
    uint32_t getElapsedFrames() const { return mElapsedFrames; }

private:
    friend class Launcher;

    WindowRef mWindow;
    SDL_Window* mSdlWindow = nullptr;
    uint32_t mElapsedFrames = 0;
    bool mQuitRequested = false;
};

// The running application (null outside a launch) and its window's queries.
App* getApp();
WindowRef getWindow();
int getWindowWidth();
int getWindowHeight();
uint32_t getElapsedFrames();

using SettingsFn = std::function<void(Settings*)>;
using AppFactory = std::function<App*()>;

// What a test can watch and drive in each frame: before draw (after update), after draw
// (before present), and after present.
struct LaunchHooks {
    std::function<void(App&)> beforeDraw;
    std::function<void(App&)> afterDraw;
    std::function<void(App&)> afterFrame;
};

// Runs a whole application: default settings, the title, the settings function, then the
// window, setup, the loop, cleanup and deletion of the application. Returns 0. Failures to
// open the window or its context throw kit::Exception.
int launch(const AppFactory& factory, const SettingsFn& prepareSettings, const char* title,
           const LaunchHooks& hooks = LaunchHooks());

} // namespace kit::app
