// Small XM modules for the audio and clock tests, and an output those tests steer.
// A click module has one pattern per order and a short click on channel 0 at the start of
// every row, so row starts can be found in the rendered sound.
#pragma once

#include "kit/audio/PulledOutput.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace testmod {

constexpr int kRate = 44100;

// Orders 0..n-1 play patterns of rowsPerOrder[i] rows at the given speed and tempo. Where
// lastSpeed/lastTempo are set, the last row of the song switches to them.
std::vector<uint8_t> clickModule(const std::vector<int>& rowsPerOrder, int speed = 6, int tempo = 125,
                                 int lastSpeed = 0, int lastTempo = 0);

// Output frames per row at a speed and tempo (2.5 / tempo seconds per tick).
constexpr int64_t rowFrames(int speed, int tempo = 125) {
    return speed * kRate * 5 / (2 * tempo);
}

// Frames where each row begins, found in a reference render of the module by libopenmpt with
// no interpolation and no volume ramping: the first non-silent frame after silence.
std::vector<int64_t> clickOnsets(const std::vector<uint8_t>& module);

// A pulled output whose heard frame a test can script and whose start can be made to fail.
class ScriptedOutput : public kit::audio::PulledOutput {
public:
    bool setRunning(bool running) override;
    int64_t heardFrame() override;

    std::deque<int64_t> heardScript; // answers of the next heardFrame calls, in order
    bool failStart = false;
    int heardCalls = 0;
};

// Pulls the output in small steps until the music `music` is heard at (order, row) or later, so that the
// next position read lands on that row.
void pullTo(ScriptedOutput& output, uint32_t music, int order, int row = 0);

} // namespace testmod
