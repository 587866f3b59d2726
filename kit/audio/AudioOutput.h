// Where the mixed music goes: the sound device, or a test that pulls samples itself.
// An output calls its render function for every block it needs and knows how much of what it
// was given is being heard right now. It knows nothing of modules or positions.
#pragma once

#include <cstdint>
#include <functional>

namespace kit::audio {

class AudioOutput {
public:
    // Fills `frames` interleaved stereo float frames.
    using RenderFn = std::function<void(float* interleaved, int frames)>;

    virtual ~AudioOutput() = default;

    // Opens the output at `rate` frames per second; false when it cannot be opened.
    virtual bool open(int rate, RenderFn render) = 0;
    // Starts (true) or halts (false) asking for blocks; false when it cannot start.
    // Outputs start halted.
    virtual bool setRunning(bool running) = 0;
    // The frame being heard now, counted from the first frame rendered: never more than the
    // frames rendered, never less than an earlier answer, frozen while halted.
    virtual int64_t heardFrame() = 0;
    // Keeps the render function from running while the caller changes or reads what it
    // writes; heardFrame may be called while the lock is held.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Forgets the frames counted so far: the next frame rendered is frame 0 again.
    virtual void resetCount() = 0;
};

} // namespace kit::audio
