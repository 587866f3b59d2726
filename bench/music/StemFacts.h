// Measures of rendered audio: the energy, balance, DC, peak and bands of each order of a signal,
// and, for one channel's solo stem, its level envelope and what happens to it at each note change
// (a hole before the new note sounds, a quieter start than the note it replaced).
#pragma once

#include "bench/music/ScoreFacts.h"
#include "bench/music/SongRender.h"
#include "bench/music/Spectrum.h"

#include <vector>

namespace music {

// Sums over one order. Energies are sums of squares over the frames (left and right together
// unless named), `sum` the sum of the mono signal (for DC).
struct OrderEnergy {
    double frames = 0, left = 0, right = 0, mid = 0, side = 0, sum = 0, peak = 0;
    BandEnergy bands{};

    double energy() const { return left + right; }
    // Mean power per sample in dB full scale (-200 for silence).
    double levelDb() const;
};

// Per-order sums of `signal`, or of `signal` minus `minus` when that is given (the rest of a mix).
std::vector<OrderEnergy> orderEnergies(const Stereo& signal, const Stereo* minus, const SongTimeline& timeline);

// Mean power of the mono sum in blocks of about a millisecond.
constexpr size_t kBlock = 44;
std::vector<float> powerEnvelope(const Stereo& signal);

struct StemFacts {
    int channel = 0;
    std::vector<OrderEnergy> stem, rest;
    std::vector<float> envelope;
};

StemFacts analyseStem(const Stereo& mix, const Stereo& stem, const SongTimeline& timeline, int channel);

// Note changes on one channel: strikes that replace a note still sounding (above -50 dBFS just
// before). A hole is a stretch, starting within 5 ms of the strike, more than 10 dB under the level
// of the 20 ms before; `holes` counts those of 5 ms or more. attackDb is the mean level of the
// 100 ms after a change against the 100 ms before.
// `sampleRestarts` and `envelopeRestarts` count the changes that start the sample, or the sample
// and its envelopes, afresh.
struct NoteChangeFacts {
    int changes = 0, holes = 0, sampleRestarts = 0, envelopeRestarts = 0;
    double holeMs = 0.0, attackDb = 0.0;
};

NoteChangeFacts noteChanges(const std::vector<float>& envelope, const std::vector<NoteStrike>& strikes, int channel);

} // namespace music
