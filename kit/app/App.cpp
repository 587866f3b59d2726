#include "kit/app/App.h"

#include "kit/app/ContextAttributes.h"
#include "kit/app/DrawableSize.h"
#include "kit/app/LostWindow.h"

#include "kit/gl/Context.h"
#include "kit/gl/Exception.h"
#include "kit/gl/Wrapper.h"
#include "kit/sys/MessageBox.h"
#include "kit/sys/Termination.h"

#include <SDL.h>
#include <chrono>
#include <string>
#include <thread>

namespace kit::app {

namespace {
App* sApp = nullptr;

char characterOf(const SDL_Keysym& key) {
    const SDL_Keycode sym = key.sym;
    if (sym < 0 || sym > 127) {
        return 0;
    }
    char c = static_cast<char>(sym);
    if (c >= 'a' && c <= 'z') {
        const bool shift = (key.mod & KMOD_SHIFT) != 0;
        const bool caps = (key.mod & KMOD_CAPS) != 0;
        if (shift != caps) {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return c;
}
} // namespace

App* getApp() {
    return sApp;
}
WindowRef getWindow() {
    return sApp != nullptr ? sApp->getWindow() : nullptr;
}
int getWindowWidth() {
    return sApp != nullptr ? sApp->getWindow()->getWidth() : 0;
}
int getWindowHeight() {
    return sApp != nullptr ? sApp->getWindow()->getHeight() : 0;
}
uint32_t getElapsedFrames() {
    return sApp != nullptr ? sApp->getElapsedFrames() : 0;
}

void App::hideCursor() {
    SDL_ShowCursor(SDL_DISABLE);
}

bool App::isFullScreen() const {
    return mSdlWindow != nullptr && (SDL_GetWindowFlags(mSdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void App::setFullScreen(bool fullScreen, const FullScreenOptions&) {
    if (mSdlWindow != nullptr) {
        SDL_SetWindowFullscreen(mSdlWindow, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
}

// Owns SDL, the window and the context for one launch.
class Launcher {
public:
    Launcher(const Settings& settings, const LaunchHooks& hooks) : mSettings(settings), mHooks(hooks) {}
    ~Launcher();

    void run(App* app);

private:
    void openWindow(App& app);
    void runFrames(App& app);
    void windowSized(App& app);
    void pumpEvents(App& app);
    void pace();

    Settings mSettings;
    LaunchHooks mHooks;
    SDL_Window* mWindow = nullptr;
    SDL_GLContext mContext = nullptr;
    bool mVideoStarted = false;
    std::chrono::steady_clock::time_point mNextFrame;
};

Launcher::~Launcher() {
    if (mContext != nullptr) {
        gl::releaseContext();
        SDL_GL_DeleteContext(mContext);
    }
    // SDL would wait for the X server to report a window another program destroyed as unmapped, which it
    // never does: that window and SDL's video are left to the end of the process.
    const bool lost = mWindow != nullptr && isWindowLost();
    if (mWindow != nullptr) {
        if (!lost) {
            SDL_DestroyWindow(mWindow);
        }
        stopWatchingForLostWindow();
        sys::setKeptAboveWindowOpen(false);
    }
    if (mVideoStarted && !lost) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void Launcher::openWindow(App& app) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw Exception(std::string("cannot start the video subsystem: ") + SDL_GetError());
    }
    mVideoStarted = true;
    requestContextAttributes();

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (mSettings.isFullScreen()) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    if (mSettings.isAlwaysOnTop()) {
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    }
    const glm::ivec2 size = mSettings.getWindowSize();
    mWindow =
        SDL_CreateWindow(mSettings.getTitle(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
    if (mWindow == nullptr) {
        throw Exception(std::string("cannot open the window: ") + SDL_GetError());
    }
    // Message boxes shown from here on (setup's failures) must open above this window, not below it.
    sys::setKeptAboveWindowOpen(mSettings.isAlwaysOnTop());
    mContext = SDL_GL_CreateContext(mWindow);
    if (mContext == nullptr) {
        throw Exception(std::string("cannot create an OpenGL 3.2 core context: ") + SDL_GetError());
    }
    SDL_GL_MakeCurrent(mWindow, mContext);
    gl::setupContext();
    watchWindowSystemEvents();
    watchForLostWindow(mWindow);
    app.mSdlWindow = mWindow;
    app.mWindow = std::make_shared<Window>(mWindow);
    windowSized(app);
}

// The size comes from the window system, not from what was asked for: setup, the viewport, the
// window matrices and everything drawn then match the pixels on screen.
void Launcher::windowSized(App& app) {
    const glm::ivec2 size = readDrawableSize(mWindow);
    app.mWindow->mSize = size;
    gl::viewport(0, 0, size.x, size.y);
    gl::setMatricesWindow(size.x, size.y);
}

void Launcher::pumpEvents(App& app) {
    // SIGTERM or SIGINT, or a request about the window that failed because it is gone: the frame loop
    // ends and cleanup runs, as after Esc.
    if (sys::terminationSignal() != 0 || isWindowLost()) {
        app.quit();
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Destroyed by another program: nothing can be drawn any more, so the loop ends and cleanup runs.
        if (isWindowLost(&event)) {
            app.quit();
            continue;
        }
        switch (event.type) {
        case SDL_QUIT:
            app.quit();
            break;
        case SDL_WINDOWEVENT:
            // SDL follows every RESIZED with a SIZE_CHANGED, which also covers the changes the program asks for.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                windowSized(app);
            }
            break;
        case SDL_SYSWMEVENT:
            // SDL can drop a change that it had already assumed (full screen), or assume one that
            // never happened (full screen without a window manager): X's own report settles it.
            if (reportsNewGeometry(event, mWindow)) {
                windowSized(app);
            }
            break;
        case SDL_KEYDOWN:
            app.keyDown(KeyEvent(characterOf(event.key.keysym), event.key.keysym.sym));
            break;
        default:
            break;
        }
    }
}

void Launcher::pace() {
    if (!mSettings.isFrameRateEnabled() || mSettings.getFrameRate() <= 0.0f) {
        return;
    }
    using clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(1.0 / static_cast<double>(mSettings.getFrameRate())));
    const auto now = clock::now();
    mNextFrame += frame;
    if (mNextFrame > now) {
        std::this_thread::sleep_until(mNextFrame);
    } else if (now - mNextFrame > frame) {
        mNextFrame = now; // fell behind: do not race to catch up
    }
}

void Launcher::run(App* app) {
    sApp = app;
    try {
        openWindow(*app);
        runFrames(*app);
    } catch (...) {
        sApp = nullptr;
        delete app;
        throw;
    }
    sApp = nullptr;
    delete app;
}

// Setup, the frame loop and cleanup. Cleanup also follows a failure in setup or a frame, so that what
// setup had begun (the music, the effect list) ends in order before the failure is reported.
void Launcher::runFrames(App& app) {
    try {
        app.setup();
        mNextFrame = std::chrono::steady_clock::now();
        while (!app.isQuitRequested()) {
            pumpEvents(app);
            if (app.isQuitRequested()) {
                break;
            }
            ++app.mElapsedFrames;
            app.update();
            if (mHooks.beforeDraw) {
                mHooks.beforeDraw(app);
            }
            app.draw();
            if (mHooks.afterDraw) {
                mHooks.afterDraw(app);
            }
            SDL_GL_SwapWindow(mWindow);
            if (mHooks.afterFrame) {
                mHooks.afterFrame(app);
            }
            pace();
        }
    } catch (...) {
        app.cleanup();
        throw;
    }
    app.cleanup();
}

int launch(const AppFactory& factory, const SettingsFn& prepareSettings, const char* title, const LaunchHooks& hooks) {
    Settings settings;
    settings.setTitle(title);
    if (prepareSettings) {
        prepareSettings(&settings);
    }
    if (settings.shouldQuit()) {
        return 0;
    }
    Launcher launcher(settings, hooks);
    launcher.run(factory());
    return 0;
}

} // namespace kit::app
