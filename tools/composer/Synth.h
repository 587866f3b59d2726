// Sample synthesis for the composer: one function per kind of sound (drum, snare, clap, metal,
// noise, additive, pluck, fm), driven by the key=value parameters of the instrument file. Output
// is a mono sample normalised to a peak level, with its rate, its pitch (0 for unpitched sounds)
// and its loop. Pure computation: no files, no randomness beyond a seeded CRandom.
#pragma once

#include "tools/composer/Params.h"

#include <cstdint>
#include <string>
#include <vector>

namespace composer {

struct SynthResult {
    std::vector<double> data; // -1..1
    double rate = 44100.0;
    double pitch = 0.0; // Hz of the fundamental; 0 when the sound has no pitch
    uint32_t loopStart = 0, loopLength = 0;
    bool sixteenBit = true;
};

// Throws std::invalid_argument for an unknown kind, a bad value or an unused parameter.
SynthResult synthesize(const std::string& kind, CParams& params);

} // namespace composer
