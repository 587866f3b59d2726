/*
 * Plays one module through kit::audio and keeps the demo's clock in globals that the getters
 * return. musicInit must run first, since it creates the timer that musicUpdate ticks every frame.
 * Each musicUpdate refreshes order, row, delta and play time unless musicPause has set gPaused.
 * musicShutdown releases the timer and the audio library.
 */
#include "ds/Music.h"

#include "kit/audio/Audio.h"
#include "kit/sys/MessageBox.h"

namespace ds {

uint32_t gMusic = 0;
int gOrder = 0;
int gRow = 0;
bool gPaused = false;
double gTime = 0.0;
double gDeltaTime = 0.0;
CTimer* gTimer = nullptr;

namespace {
void errorBox(const char* text) {
    kit::sys::messageBox(text, "Error");
}
} // namespace

bool musicInit(const void* module, uint32_t length) {
    if (!kit::audio::init(44100)) {
        errorBox("Can't init BASS!");
        return false;
    }
    gMusic = kit::audio::musicLoad(module, length);
    if (gMusic == 0) {
        errorBox("Can't load music!");
        return false;
    }
    gTimer = new CTimer();
    // The clock's zero: the first delta also covers the rest of setup.
    gTimer->restart();
    if (!kit::audio::channelPlay(gMusic, true)) {
        errorBox("Can't start music replay!");
        return false;
    }
    return true;
}

void musicUpdate() {
    if (gPaused) {
        return;
    }
    // One position value holds the order in its low 16 bits and the row in the next 16: 0x00030002
    // gives order 2 and row 3.
    gOrder = positionOrder(kit::audio::channelGetPosition(gMusic, kit::audio::POS_MUSIC_ORDER));
    gRow = positionRow(kit::audio::channelGetPosition(gMusic, kit::audio::POS_MUSIC_ORDER));
    gTimer->tick();
    gDeltaTime = gTimer->getDelta();
    // Play time is the sum of deltas, so frames returned early while paused add nothing.
    gTime = gTime + gTimer->getDelta();
}

void musicPause(bool pause) {
    if (pause) {
        kit::audio::channelPause(gMusic);
    } else {
        kit::audio::channelPlay(gMusic, false);
        // The paused stretch reaches neither the delta nor the play time.
        if (gTimer != nullptr) {
            gTimer->restart();
        }
    }
    gPaused = pause;
}

void musicShutdown() {
    if (gTimer != nullptr) {
        delete gTimer;
        gTimer = nullptr;
    }
    kit::audio::stop();
    kit::audio::musicFree(gMusic);
    kit::audio::free();
}

int getOrder() {
    return gOrder;
}
int getRow() {
    return gRow;
}
double getDeltaTime() {
    return gDeltaTime;
}
double getTime() {
    return gTime;
}

} // namespace ds
