/*
 * Drives an SDL audio device whose callback, on SDL's audio thread, asks the render function for
 * each block. Under mTimeMutex it records how many frames were delivered and when. heardFrame
 * turns that record into an estimate that never goes backwards or past what was delivered.
 * setRunning and resetCount clear the callback flag so the estimate waits for fresh timing. lock
 * and unlock use SDL's device lock, which keeps the callback out.
 */
#include "kit/audio/DeviceOutput.h"

#include <algorithm>

namespace kit::audio {

DeviceOutput::~DeviceOutput() {
    if (mDevice != 0) {
        SDL_CloseAudioDevice(mDevice);
    }
    if (mSubsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool DeviceOutput::open(int rate, RenderFn render) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    mSubsystemStarted = true;
    mRender = std::move(render);
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &DeviceOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (mDevice == 0) {
        return false;
    }
    // The device may grant a rate and buffer size other than those asked for; all timing uses what
    // it granted.
    mRate = have.freq;
    mBufferFrames = have.samples;
    // This is counter ticks per frame. For example, a 1,000,000,000 Hz counter at 44100 Hz gives
    // about 22676 ticks per frame.
    mCountsPerFrame = static_cast<double>(SDL_GetPerformanceFrequency()) / mRate;
    return true;
}

void DeviceOutput::callback(void* userdata, Uint8* stream, int bytes) {
    auto* self = static_cast<DeviceOutput*>(userdata);
    // Two floats make one stereo frame, so 8192 bytes are 1024 frames.
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    // Nothing may leave the audio thread: an exception there would end the process. The block
    // that failed plays as silence and the music goes on with the next one.
    try {
        self->mRender(reinterpret_cast<float*>(stream), frames);
    } catch (...) {
        std::fill(stream, stream + bytes, Uint8{0});
    }
    std::lock_guard<std::mutex> guard(self->mTimeMutex);
    self->mDelivered += frames;
    self->mLastCallback = SDL_GetPerformanceCounter();
    self->mCalledBack = true;
}

bool DeviceOutput::setRunning(bool running) {
    if (mDevice == 0) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(mTimeMutex);
        mRunning = running;
        // The heard position stands still until the device calls back again.
        mCalledBack = false;
    }
    SDL_PauseAudioDevice(mDevice, running ? 0 : 1);
    return true;
}

int64_t DeviceOutput::heardFrame() {
    std::lock_guard<std::mutex> guard(mTimeMutex);
    if (mRunning && mCalledBack) {
        const double since = static_cast<double>(SDL_GetPerformanceCounter() - mLastCallback) / mCountsPerFrame;
        // Example: with 4096 delivered, a 1024-frame buffer and 300 frames elapsed since the
        // callback, the estimate is 3372. It is then held between the last answer and 4096.
        const int64_t estimate = mDelivered - mBufferFrames + static_cast<int64_t>(since);
        mLastHeard = std::clamp(estimate, mLastHeard, mDelivered);
    }
    return mLastHeard;
}

void DeviceOutput::lock() {
    if (mDevice != 0) {
        SDL_LockAudioDevice(mDevice);
    }
}

void DeviceOutput::unlock() {
    if (mDevice != 0) {
        SDL_UnlockAudioDevice(mDevice);
    }
}

void DeviceOutput::resetCount() {
    std::lock_guard<std::mutex> guard(mTimeMutex);
    mDelivered = 0;
    mLastHeard = 0;
    mCalledBack = false;
}

} // namespace kit::audio
