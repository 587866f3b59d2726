// The sound device through SDL's audio subsystem (44.1 kHz stereo float). The frame being heard
// is extrapolated from the frames delivered and the time of the last callback, less the
// device's buffer: the block just handed over starts sounding when the callback returns. A render
// function that throws costs its block (played as silence), never the process.
#pragma once

#include "kit/audio/AudioOutput.h"

#include <SDL.h>
#include <mutex>

namespace kit::audio {

class DeviceOutput : public AudioOutput {
public:
    ~DeviceOutput() override;

    bool open(int rate, RenderFn render) override;
    bool setRunning(bool running) override;
    int64_t heardFrame() override;
    void lock() override;
    void unlock() override;
    void resetCount() override;

private:
    static void callback(void* self, Uint8* stream, int bytes);

    SDL_AudioDeviceID mDevice = 0;
    bool mSubsystemStarted = false;
    RenderFn mRender;
    int mRate = 0;
    int mBufferFrames = 0;
    double mCountsPerFrame = 0.0;

    // Shared with the audio thread.
    std::mutex mTimeMutex;
    int64_t mDelivered = 0;     // frames handed to the device so far
    uint64_t mLastCallback = 0; // performance counter at the end of the last callback
    bool mCalledBack = false;   // a callback has run since the last start
    bool mRunning = false;
    int64_t mLastHeard = 0;
};

} // namespace kit::audio
