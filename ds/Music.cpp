#include "ds/Music.h"

#include "kit/app/App.h"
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
    kit::sys::messageBox(text, "Error", kit::sys::MB_ICONERROR);
}
} // namespace

bool musicInit(const void* module, uint32_t length) {
    const kit::app::WindowRef window = kit::app::getWindow();
    void* native = window ? window->getNative() : nullptr;
    if (!kit::audio::init(-1, 44100, 0, native, nullptr)) {
        errorBox("Can't init BASS!");
        return false;
    }
    gMusic = kit::audio::musicLoad(true, module, 0, length, 0, 0);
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
    gOrder = positionOrder(kit::audio::channelGetPosition(gMusic, kit::audio::POS_MUSIC_ORDER));
    gRow = positionRow(kit::audio::channelGetPosition(gMusic, kit::audio::POS_MUSIC_ORDER));
    gTimer->tick();
    gDeltaTime = gTimer->getDelta();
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
