// Display modes through SDL's video subsystem, which is started for the query and stopped again
// when it was not running before, so the application shell later starts it on its own terms.
#include "kit/sys/DisplayModes.h"

#include <SDL.h>

namespace kit::sys {

namespace {

std::optional<DisplayModeSource> sSource;
std::vector<DisplayMode> sCachedModes;
bool sCacheFilled = false;

// Keeps SDL's video subsystem up for the lifetime of one query.
class VideoScope {
public:
    VideoScope() : mOwned(SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        mReady = !mOwned || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~VideoScope() {
        if (mOwned && mReady) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    VideoScope(const VideoScope&) = delete;
    VideoScope& operator=(const VideoScope&) = delete;
    bool ready() const { return mReady; }

private:
    bool mOwned;
    bool mReady = false;
};

DisplayMode toDisplayMode(const SDL_DisplayMode& mode) {
    DisplayMode out;
    out.width = static_cast<uint32_t>(mode.w);
    out.height = static_cast<uint32_t>(mode.h);
    out.bitsPerPixel = bitsPerPixelOf(mode.format);
    out.refreshRate = static_cast<uint32_t>(mode.refresh_rate);
    return out;
}

std::vector<DisplayMode> readDisplayModes() {
    std::vector<DisplayMode> modes;
    VideoScope video;
    if (!video.ready()) {
        return modes;
    }
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0) {
            modes.push_back(toDisplayMode(mode));
        }
    }
    return modes;
}

} // namespace

uint32_t bitsPerPixelOf(uint32_t sdlFormat) {
    // Deep colour is a 32-bit desktop to Windows. SDL stores its one deep format (10 bits per channel)
    // in 4 bytes, and makes a format it does not know of a depth-30 X screen.
    if (sdlFormat == SDL_PIXELFORMAT_UNKNOWN) {
        return 32u;
    }
    return static_cast<uint32_t>(SDL_BYTESPERPIXEL(sdlFormat)) * 8u;
}

bool enumDisplaySettings(int modeNum, DisplayMode* out) {
    if (modeNum < 0 || out == nullptr) {
        return false;
    }
    if (modeNum == 0 || !sCacheFilled) {
        sCachedModes = sSource ? sSource->modes : readDisplayModes();
        sCacheFilled = true;
    }
    if (static_cast<size_t>(modeNum) >= sCachedModes.size()) {
        return false;
    }
    *out = sCachedModes[static_cast<size_t>(modeNum)];
    return true;
}

glm::ivec2 getDesktopSize() {
    if (sSource) {
        return sSource->desktopSize;
    }
    VideoScope video;
    SDL_DisplayMode mode;
    if (!video.ready() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return {0, 0};
    }
    return {mode.w, mode.h};
}

void setDisplayModeSource(std::optional<DisplayModeSource> source) {
    sSource = std::move(source);
    sCachedModes.clear();
    sCacheFilled = false;
}

} // namespace kit::sys
