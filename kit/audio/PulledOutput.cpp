#include "kit/audio/PulledOutput.h"

#include <algorithm>
#include <vector>

namespace kit::audio {

bool PulledOutput::open(int rate, RenderFn render) {
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    mRate = rate;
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

void PulledOutput::skip(int64_t frames, int block) {
    std::vector<float> buffer(static_cast<size_t>(block) * 2);
    while (frames > 0) {
        const int n = static_cast<int>(std::min<int64_t>(frames, block));
        pull(buffer.data(), n);
        frames -= n;
    }
}

} // namespace kit::audio
