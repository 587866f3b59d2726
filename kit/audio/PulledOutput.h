// An output that a test drives: nothing plays until the test pulls, and the frame being heard
// is exactly the last frame the test has pulled. Halted, it hands out silence and counts nothing.
#pragma once

#include "kit/audio/AudioOutput.h"

#include <mutex>

namespace kit::audio {

class PulledOutput : public AudioOutput {
public:
    bool open(int rate, RenderFn render) override;
    bool setRunning(bool running) override;
    int64_t heardFrame() override;
    void lock() override { mMutex.lock(); }
    void unlock() override { mMutex.unlock(); }
    void resetCount() override { mPulled = 0; }

    // Renders `frames` frames into `interleaved` (silence while halted or before open).
    void pull(float* interleaved, int frames);

private:
    std::recursive_mutex mMutex;
    RenderFn mRender;
    bool mRunning = false;
    int64_t mPulled = 0;
};

} // namespace kit::audio
