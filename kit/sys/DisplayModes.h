// The display's modes and the desktop's size, as the setup dialog asks for them.
// Modes come from SDL's list for the first display; the display's own mode is never changed here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

namespace kit::sys {

// One display mode. Bits per pixel are bytes per pixel x 8, so a 32-bit desktop format reads 32
// (see bitsPerPixelOf).
struct DisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t refreshRate = 0; // Hz; 0 when the display does not say
};

// Bits per pixel of an SDL pixel format as Windows reports the desktop: bytes per pixel x 8, and
// 32 for formats with more than 8 bits in a channel or unknown to SDL (a 10-bit screen).
uint32_t bitsPerPixelOf(uint32_t sdlFormat);

// Mode number modeNum of the first display into *out; false past the end of the list.
// Mode number 0 reads the display's list afresh; later numbers read that copy, so a scan
// from 0 upwards asks the display once.
bool enumDisplaySettings(int modeNum, DisplayMode* out);

// The desktop's width and height in pixels; 0 x 0 when no display answers.
glm::ivec2 getDesktopSize();

// A mode list and desktop size that tests hand in instead of the display.
struct DisplayModeSource {
    std::vector<DisplayMode> modes;
    glm::ivec2 desktopSize{0, 0};
};

// Replaces the display for tests; an empty optional restores it.
void setDisplayModeSource(std::optional<DisplayModeSource> source);

} // namespace kit::sys
