/*
 * Implements the library calls on one process-wide Library: an output made by the test factory or
 * the SDL device, at most one MusicStream, and a handle counter. The output's render callback
 * reads the stream and the playing flag, so calls that change or read them take the output's lock
 * through OutputLock. init must succeed before musicLoad can give a handle, and the per-handle
 * calls accept only the current handle.
 */
#include "kit/audio/Audio.h"

#include "kit/audio/DeviceOutput.h"
#include "kit/audio/MusicStream.h"

#include <algorithm>

namespace kit::audio {

namespace {

struct Library {
    // At exit the device may still be calling back (the program ended without shutting the
    // music down): close it before the module it reads goes away.
    ~Library() { output.reset(); }

    OutputFactory factory;
    std::unique_ptr<AudioOutput> output;
    std::unique_ptr<MusicStream> stream; // touched by the render function under the output's lock
    HMUSIC handle = 0;
    HMUSIC lastHandle = 0;
    bool playing = false; // under the output's lock too
    int rate = 44100;
};

Library& lib() {
    static Library sLibrary;
    return sLibrary;
}

// This is the render function handed to the output. It writes silence, two floats per frame, when
// no module is loaded or playback has not been started.
void render(float* out, int frames) {
    Library& l = lib();
    if (l.stream && l.playing) {
        l.stream->render(out, frames);
    } else {
        std::fill(out, out + 2 * frames, 0.0f);
    }
}

// A handle counts only while it is the loaded one and both stream and output exist. Handle 0 never
// matches because handles start at 1.
bool known(uint32_t handle) {
    return handle != 0 && handle == lib().handle && lib().stream && lib().output;
}

class OutputLock {
public:
    explicit OutputLock(AudioOutput& output) : mOutput(output) { mOutput.lock(); }
    ~OutputLock() { mOutput.unlock(); }
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

private:
    AudioOutput& mOutput;
};

} // namespace

bool init(uint32_t rate) {
    Library& l = lib();
    if (l.output) {
        return false;
    }
    auto output = l.factory ? l.factory() : std::make_unique<DeviceOutput>();
    if (!output || !output->open(static_cast<int>(rate), &render)) {
        return false;
    }
    l.output = std::move(output);
    l.rate = static_cast<int>(rate);
    return true;
}

HMUSIC musicLoad(const void* data, uint32_t length) {
    Library& l = lib();
    if (!l.output || data == nullptr || l.stream) {
        return 0;
    }
    auto stream = MusicStream::load(static_cast<const uint8_t*>(data), length, l.rate);
    if (!stream) {
        return 0;
    }
    OutputLock guard(*l.output);
    l.stream = std::move(stream);
    l.playing = false;
    // lastHandle only grows, so a module loaded after musicFree gets a new number and the old
    // handle stays rejected.
    l.handle = ++l.lastHandle;
    return l.handle;
}

bool channelPlay(uint32_t handle, bool restart) {
    Library& l = lib();
    if (!known(handle)) {
        return false;
    }
    {
        OutputLock guard(*l.output);
        if (restart) {
            l.stream->restart();
            // Resetting the output's count together with the stream puts heardFrame and the
            // stream's marks back on the same frame 0.
            l.output->resetCount();
        }
        l.playing = true;
    }
    return l.output->setRunning(true);
}

bool channelPause(uint32_t handle) {
    Library& l = lib();
    if (!known(handle)) {
        return false;
    }
    // Only the output halts here; playing stays true, so the next channelPlay resumes where
    // playback stopped.
    l.output->setRunning(false);
    return true;
}

uint64_t channelGetPosition(uint32_t handle, uint32_t mode) {
    Library& l = lib();
    if (!known(handle) || mode != POS_MUSIC_ORDER) {
        return POSITION_ERROR;
    }
    OutputLock guard(*l.output);
    const MusicStream::Mark mark = l.stream->positionAt(l.output->heardFrame());
    // Row in bits 16-31, order in bits 0-15. For example, order 3 row 12 gives (12 << 16) | 3 =
    // 0x000C0003.
    return (static_cast<uint64_t>(mark.row & 0xffff) << 16) | static_cast<uint64_t>(mark.order & 0xffff);
}

bool stop() {
    Library& l = lib();
    if (!l.output) {
        return false;
    }
    l.output->setRunning(false);
    return true;
}

bool musicFree(HMUSIC handle) {
    Library& l = lib();
    if (!known(handle)) {
        return false;
    }
    {
        OutputLock guard(*l.output);
        l.stream.reset();
        l.playing = false;
        l.handle = 0;
    }
    return true;
}

bool free() {
    Library& l = lib();
    if (!l.output) {
        return false;
    }
    l.output->setRunning(false);
    // The output is closed before the stream is freed, so render cannot run against a freed
    // stream; init may be called again afterwards.
    l.output.reset();
    l.stream.reset();
    l.playing = false;
    l.handle = 0;
    return true;
}

void setOutputFactory(OutputFactory factory) {
    lib().factory = std::move(factory);
}

} // namespace kit::audio
