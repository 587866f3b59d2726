// Loudness as a listener hears it: the K-weighting of ITU-R BS.1770 (a high shelf for the head, a
// high-pass under the bass) and the loudness of a stretch of the weighted signal, ungated, or
// gated over the whole song as loudness meters report it. No true-peak or range measures.
#pragma once

#include "bench/music/SongRender.h"

namespace music {

// The K-weighted copy of a 44.1 kHz stereo signal.
Stereo kWeighted(const Stereo& signal);

// Loudness in LUFS of frames [from, to) of a K-weighted signal, ungated; -200 for silence.
double loudness(const Stereo& weighted, size_t from, size_t to);

// Integrated loudness of the whole K-weighted signal: 400 ms blocks every 100 ms, gated at -70 LUFS
// and at 10 LU under the mean of the blocks that pass.
double integratedLoudness(const Stereo& weighted);

} // namespace music
