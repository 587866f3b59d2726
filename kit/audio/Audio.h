// The audio library's calls as the demo makes them: start the library on an output, load a
// module from memory, play, pause, read the position as order and row, stop, free.
// Results keep the library's conventions: handles are 32-bit and 0 means failure, a bool false
// means failure, and the position packs the order in bits 0-15 and the row in bits 16-31.
// One module at a time; it plays once and does not loop. Every call is safe in every state:
// before init, after a failed init, with handle 0, and twice in a row.
#pragma once

#include "kit/audio/AudioOutput.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kit::audio {

using HMUSIC = uint32_t;
constexpr uint32_t POS_MUSIC_ORDER = 1;
constexpr uint64_t POSITION_ERROR = ~uint64_t(0);

// Starts the library on the default output at `rate` frames per second. False when no
// output can be opened (or the library is already started).
bool init(uint32_t rate);
// Loads a module from the `length` bytes at `data`, which must stay alive until it is freed; 0 when
// they cannot be read as a module.
HMUSIC musicLoad(const void* data, uint32_t length);
// Starts or resumes playback; with `restart`, from order 0 row 0.
bool channelPlay(uint32_t handle, bool restart);
// Halts playback, keeping the position.
bool channelPause(uint32_t handle);
// The position being heard now; POSITION_ERROR for an unknown handle or mode.
uint64_t channelGetPosition(uint32_t handle, uint32_t mode);
// Stops the output.
bool stop();
// Frees the module.
bool musicFree(HMUSIC handle);
// Closes the output and frees everything.
bool free();

// Tests choose the output: the factory is asked for one at each init (null: init fails).
// An empty factory restores the sound device.
using OutputFactory = std::function<std::unique_ptr<AudioOutput>()>;
void setOutputFactory(OutputFactory factory);

} // namespace kit::audio
