/*
 * Counter and frequency come from SDL unless a replacement function is set. Each query checks its
 * own function, so an empty one falls back to SDL.
 */
#include "kit/sys/Counter.h"

#include <SDL.h>

namespace kit::sys {

namespace {
std::function<int64_t()> sCounter;
std::function<int64_t()> sFrequency;
} // namespace

int64_t queryPerformanceCounter() {
    return sCounter ? sCounter() : static_cast<int64_t>(SDL_GetPerformanceCounter());
}

int64_t queryPerformanceFrequency() {
    return sFrequency ? sFrequency() : static_cast<int64_t>(SDL_GetPerformanceFrequency());
}

void setPerformanceCounterSource(std::function<int64_t()> counter, std::function<int64_t()> frequency) {
    // Both sources are replaced together, so a test's counter and frequency always match.
    sCounter = std::move(counter);
    sFrequency = std::move(frequency);
}

} // namespace kit::sys
