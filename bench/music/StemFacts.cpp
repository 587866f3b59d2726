// See StemFacts.h.
#include "bench/music/StemFacts.h"

#include <algorithm>
#include <cmath>

namespace music {

namespace {

double toDb(double power) {
    // Near-zero power maps to a floor of -200 dB instead of the log of 0.
    return power > 1e-20 ? 10.0 * std::log10(power) : -200.0;
}

// Mean of envelope blocks [from, to), clamped to the envelope.
double meanPower(const std::vector<float>& envelope, long from, long to) {
    // Clamping makes ranges that run off either end of the envelope use only the blocks that
    // exist; an empty range gives 0.
    from = std::max(0L, from);
    to = std::min(static_cast<long>(envelope.size()), to);
    double sum = 0.0;
    for (long i = from; i < to; ++i)
        sum += envelope[static_cast<size_t>(i)];
    return to > from ? sum / static_cast<double>(to - from) : 0.0;
}

// Milliseconds after a strike spent more than 10 dB under `before`, starting within 5 ms of it.
int holeLength(const std::vector<float>& envelope, long at, double before) {
    // 10 dB below is a factor of 0.1 in power.
    const double floor = before * 0.1;
    long i = at;
    // Skips at most 5 blocks that are still above the floor; a hole must begin within them.
    while (i < at + 5 && i < static_cast<long>(envelope.size()) && envelope[static_cast<size_t>(i)] >= floor)
        ++i;
    int length = 0;
    // Counts consecutive blocks below the floor, stopping 60 blocks after the strike.
    while (i < at + 60 && i < static_cast<long>(envelope.size()) && envelope[static_cast<size_t>(i)] < floor) {
        ++i;
        ++length;
    }
    return length;
}

} // namespace

double OrderEnergy::levelDb() const {
    // frames counts stereo frames, so 2 * frames is the number of samples over both sides.
    return frames > 0 ? toDb(energy() / (2.0 * frames)) : -200.0;
}

std::vector<OrderEnergy> orderEnergies(const Stereo& signal, const Stereo* minus, const SongTimeline& timeline) {
    const size_t frames = signal.size() / 2;
    const auto sample = [&](size_t frame, int side) {
        const size_t i = 2 * frame + static_cast<size_t>(side);
        // With minus, the sample is the mix less the stem, which is everything the other channels
        // play.
        return static_cast<double>(signal[i]) - (minus ? static_cast<double>((*minus)[i]) : 0.0);
    };
    // orderStart carries one closing entry, so it holds one more entry than there are orders.
    std::vector<OrderEnergy> out(timeline.orderStart.empty() ? 0 : timeline.orderStart.size() - 1);
    for (size_t o = 0; o < out.size(); ++o) {
        OrderEnergy& e = out[o];
        // The min with frames guards against a signal shorter than the timeline.
        for (size_t f = timeline.orderStart[o]; f < std::min(frames, timeline.orderStart[o + 1]); ++f) {
            // Mid and side are the half sum and the half difference of left and right.
            const double l = sample(f, 0), r = sample(f, 1), m = 0.5 * (l + r), s = 0.5 * (l - r);
            e.frames += 1;
            e.left += l * l;
            e.right += r * r;
            e.mid += m * m;
            e.side += s * s;
            e.sum += m;
            e.peak = std::max(e.peak, std::max(std::fabs(l), std::fabs(r)));
        }
    }
    CSpectrum spectrum;
    std::vector<float> left(CSpectrum::kSize), right(CSpectrum::kSize);
    for (size_t first = 0; first < frames; first += CSpectrum::kHop) {
        // Each window is credited to the order at its midpoint; windows past the end are
        // zero-padded below.
        const int o = timeline.orderAt(std::min(frames - 1, first + CSpectrum::kHop));
        if (o < 0)
            continue;
        for (size_t i = 0; i < CSpectrum::kSize; ++i) {
            const bool inside = first + i < frames;
            left[i] = inside ? static_cast<float>(sample(first + i, 0)) : 0.0f;
            right[i] = inside ? static_cast<float>(sample(first + i, 1)) : 0.0f;
        }
        // Left and right are transformed separately and both added to the same order's bands.
        spectrum.addWindow(left, out[static_cast<size_t>(o)].bands);
        spectrum.addWindow(right, out[static_cast<size_t>(o)].bands);
    }
    return out;
}

std::vector<float> powerEnvelope(const Stereo& signal) {
    std::vector<float> out;
    const size_t frames = signal.size() / 2;
    // A trailing partial block is dropped; each entry is the mean power of the mid signal over one
    // block.
    for (size_t first = 0; first + kBlock <= frames; first += kBlock) {
        double sum = 0.0;
        for (size_t f = first; f < first + kBlock; ++f) {
            const double m = 0.5 * (static_cast<double>(signal[2 * f]) + signal[2 * f + 1]);
            sum += m * m;
        }
        out.push_back(static_cast<float>(sum / kBlock));
    }
    return out;
}

StemFacts analyseStem(const Stereo& mix, const Stereo& stem, const SongTimeline& timeline, int channel) {
    StemFacts f;
    f.channel = channel;
    f.stem = orderEnergies(stem, nullptr, timeline);
    // The rest is the mix with this stem subtracted.
    f.rest = orderEnergies(mix, &stem, timeline);
    f.envelope = powerEnvelope(stem);
    return f;
}

NoteChangeFacts noteChanges(const std::vector<float>& envelope, const std::vector<NoteStrike>& strikes, int channel) {
    NoteChangeFacts out;
    double attackSum = 0.0;
    for (const NoteStrike& s : strikes) {
        if (s.channel != channel || !s.changesNote)
            continue;
        // Converts the strike's frame to its envelope block.
        const long at = static_cast<long>(s.frame / kBlock);
        // Averages the blocks from at - 20 up to at - 2, leaving out the block just before the
        // strike.
        const double before = meanPower(envelope, at - 20, at - 1);
        // Strikes into near silence (under -50 dB) are not note changes and are skipped.
        if (toDb(before) < -50.0)
            continue;
        ++out.changes;
        out.sampleRestarts += s.restartsSample ? 1 : 0;
        out.envelopeRestarts += s.restartsEnvelope ? 1 : 0;
        const int hole = holeLength(envelope, at, before);
        // Dips shorter than 5 blocks are not counted as holes.
        if (hole >= 5) {
            ++out.holes;
            out.holeMs += hole;
        }
        // Attack is the dB level of the 100 blocks after the strike minus that of the 100 blocks
        // before it.
        attackSum += toDb(meanPower(envelope, at, at + 100)) - toDb(meanPower(envelope, at - 100, at));
    }
    if (out.holes)
        out.holeMs /= out.holes;
    if (out.changes)
        out.attackDb = attackSum / out.changes;
    return out;
}

} // namespace music
