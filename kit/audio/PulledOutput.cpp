/*
 * One recursive mutex guards every member, so the library can hold lock() while calling heardFrame
 * on the same thread. Only a running pull with a render function advances the count.
 */
#include "kit/audio/PulledOutput.h"

#include <algorithm>

namespace kit::audio {

bool PulledOutput::open(int /*rate*/, RenderFn render) {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    mRender = std::move(render);
    return true;
}

bool PulledOutput::setRunning(bool running) {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    mRunning = running;
    return true;
}

int64_t PulledOutput::heardFrame() {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // This is the index of the last frame pulled: pulling one frame gives 0, as does pulling none.
    return mPulled > 0 ? mPulled - 1 : 0;
}

void PulledOutput::pull(float* interleaved, int frames) {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (!mRunning || !mRender) {
        std::fill(interleaved, interleaved + 2 * frames, 0.0f);
        return;
    }
    mRender(interleaved, frames);
    mPulled += frames;
}

} // namespace kit::audio
