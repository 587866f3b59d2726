// Runs the music, and the performance counter with it, exactly as far as its owner pulls: for tools and
// benchmarks that show the demo at chosen music positions at any speed, with no sound device. It does
// not play what it pulls.
#pragma once

#include "kit/audio/PulledOutput.h"

namespace kit::audio {

class PulledClock {
public:
    // From now on every output the library opens is pulled, and the counter reads the frames pulled so
    // far at `rate` per second.
    explicit PulledClock(int rate);
    // Puts the sound device and the real counter back.
    ~PulledClock();
    PulledClock(const PulledClock&) = delete;
    PulledClock& operator=(const PulledClock&) = delete;

    // Renders and drops `frames` frames; nothing happens before the library has opened its output.
    void pull(int frames);

private:
    PulledOutput* mOutput = nullptr;
};

} // namespace kit::audio
