/*
 * Installs a factory so that the library's next output is a PulledOutput, keeping a raw pointer to
 * it. The performance counter is made to read that output's heard frame at `rate` ticks per
 * second. pull renders into a scratch buffer and discards it.
 */
#include "kit/audio/PulledClock.h"

#include "kit/audio/Audio.h"
#include "kit/sys/Counter.h"

#include <memory>
#include <vector>

namespace kit::audio {

PulledClock::PulledClock(int rate) {
    setOutputFactory([this] {
        auto made = std::make_unique<PulledOutput>();
        mOutput = made.get();
        return made;
    });
    sys::setPerformanceCounterSource([this] { return mOutput != nullptr ? mOutput->heardFrame() : 0; },
                                     [rate] { return int64_t{rate}; });
}

PulledClock::~PulledClock() {
    sys::setPerformanceCounterSource(nullptr, nullptr);
    setOutputFactory(nullptr);
}

void PulledClock::pull(int frames) {
    if (mOutput == nullptr || frames <= 0) {
        return;
    }
    std::vector<float> dropped(2 * static_cast<size_t>(frames));
    mOutput->pull(dropped.data(), frames);
}

} // namespace kit::audio
