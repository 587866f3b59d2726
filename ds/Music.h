// The music player and the demo's clock: the embedded module played once through kit::audio,
// the order and row being heard, and the frame delta and play time from ds::CTimer.
// Free functions over module-level state; there is no player object.
#pragma once

#include "ds/CTimer.h"

#include <cstdint>

namespace ds {

extern uint32_t gMusic;
extern int gOrder;
extern int gRow;
extern bool gPaused;
extern double gTime;
extern double gDeltaTime;
extern CTimer* gTimer;

// Starts the library, loads the module, starts the timer and playback. False (after a message
// box) when any step fails; nothing is undone.
bool musicInit(const void* module, uint32_t length);
// Reads order and row (two separate position reads) and ticks the timer; nothing while paused.
void musicUpdate();
// Pauses or resumes playback and the timer.
void musicPause(bool pause);
// Destroys the timer and stops and frees the library, whatever musicInit reached.
void musicShutdown();

int getOrder();
int getRow();
double getDeltaTime();
double getTime();

// Order (bits 0-15) and row (bits 16-31) of a position value, each 0 to 65535.
inline int positionOrder(uint64_t position) {
    return static_cast<int>(position & 0xffff);
}
inline int positionRow(uint64_t position) {
    return static_cast<int>((position >> 16) & 0xffff);
}

} // namespace ds
