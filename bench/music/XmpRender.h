// Renders a module through libxmp, the other player people use for XM, when the analysis was
// built with it: 44100 Hz, 16-bit stereo as libxmp mixes by default, to the song's end. Measures
// nothing itself.
#pragma once

#include "bench/music/SongRender.h"

#include <cstdint>
#include <vector>

namespace music {

// False when the analysis was built without libxmp or libxmp cannot play the module.
bool renderXmp(const std::vector<uint8_t>& module, Stereo& out);

} // namespace music
