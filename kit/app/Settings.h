// Window and loop settings that the settings function fills before the window opens.
// Defaults are the framework's: 640 x 480, windowed, 60 frames per second with limiting on.
#pragma once

#include <glm/vec2.hpp>

namespace kit::app {

// Full-screen options. The defaults are the only ones the demo uses: desktop full screen
// on the window's display; the display's own mode is never changed.
struct FullScreenOptions {};

class Settings {
public:
    // Size of the window in pixels when it is not full screen.
    void setWindowSize(int width, int height) { mWindowSize = {width, height}; }
    // Paces the loop to this many frames per second (limiting stays on).
    void setFrameRate(float fps) { mFrameRate = fps; }
    // Runs frames as fast as they come (tests).
    void disableFrameRate() { mFrameRateEnabled = false; }
    // Opens the window full screen (desktop mode) when set.
    void setFullScreen(bool fullScreen = true, const FullScreenOptions& = FullScreenOptions()) {
        mFullScreen = fullScreen;
    }
    // Keeps the window above all others.
    void setAlwaysOnTop(bool alwaysOnTop = true) { mAlwaysOnTop = alwaysOnTop; }
    // Registers the window for touch input.
    void setMultiTouchEnabled(bool enabled = true) { mMultiTouch = enabled; }
    // Asks the launcher not to open a window at all.
    void setShouldQuit(bool shouldQuit = true) { mShouldQuit = shouldQuit; }
    // Window title.
    void setTitle(const char* title) { mTitle = title; }

    glm::ivec2 getWindowSize() const { return mWindowSize; }
    float getFrameRate() const { return mFrameRate; }
    bool isFrameRateEnabled() const { return mFrameRateEnabled; }
    bool isFullScreen() const { return mFullScreen; }
    bool isAlwaysOnTop() const { return mAlwaysOnTop; }
    bool isMultiTouchEnabled() const { return mMultiTouch; }
    bool shouldQuit() const { return mShouldQuit; }
    const char* getTitle() const { return mTitle; }

private:
    glm::ivec2 mWindowSize{640, 480};
    float mFrameRate = 60.0f;
    bool mFrameRateEnabled = true;
    bool mFullScreen = false;
    bool mAlwaysOnTop = false;
    bool mMultiTouch = false;
    bool mShouldQuit = false;
    const char* mTitle = "";
};

} // namespace kit::app
