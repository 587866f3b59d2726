// See Loudness.h.
#include "bench/music/Loudness.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace music {

namespace {

// Applies the BS.1770 K-weighting to interleaved stereo float samples and turns mean-square power
// into LUFS. kWeighted runs each channel through its own shelf biquad followed by a high-pass
// biquad. meanSquare adds both channels' squares per frame, so the two channels' powers sum.
// toLufs maps that power to LUFS and returns -200 for near silence. integratedLoudness measures
// 400 ms blocks every 100 ms, applies the absolute gate, then a relative gate 10 dB under the mean
// power of the blocks that pass.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    // Transposed direct form II with a0 normalised to 1: z1 and z2 carry state from one call to
    // the next, so each Biquad must see one channel's samples in order.
    double run(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

constexpr double kPi = 3.14159265358979323846;

// The shelf and high-pass of BS.1770, derived for any rate from their analogue prototypes.
Biquad shelf() {
    const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / kRate), vh = std::pow(10.0, gain / 20.0),
                 vb = std::pow(vh, 0.4996667741545416), a0 = 1.0 + k / q + k * k;
    Biquad f;
    f.b0 = (vh + vb * k / q + k * k) / a0;
    f.b1 = 2.0 * (k * k - vh) / a0;
    f.b2 = (vh - vb * k / q + k * k) / a0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

Biquad highPass() {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / kRate), a0 = 1.0 + k / q + k * k;
    Biquad f;
    f.b0 = 1.0;
    f.b1 = -2.0;
    f.b2 = 1.0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

double meanSquare(const Stereo& weighted, size_t from, size_t to) {
    // The buffer interleaves left and right, so it holds size/2 frames. An end past the last frame
    // is clamped, and an empty or inverted range gives 0.
    to = std::min(to, weighted.size() / 2);
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 2 * from; i < 2 * to; ++i)
        sum += static_cast<double>(weighted[i]) * weighted[i];
    // The sum is divided by frames, not samples, so the result is the sum of the two channels'
    // mean squares. A full-scale square wave on both sides gives 2.0, about +2.3 LUFS.
    return sum / static_cast<double>(to - from);
}

double toLufs(double power) {
    // -200 stands for silence in place of minus infinity, so callers can still print it and
    // subtract from it.
    return power > 1e-20 ? -0.691 + 10.0 * std::log10(power) : -200.0;
}

} // namespace

Stereo kWeighted(const Stereo& signal) {
    Stereo out(signal.size());
    for (size_t side = 0; side < 2; ++side) {
        // Fresh filters for each side keep the left channel's filter state out of the right
        // channel.
        Biquad a = shelf(), b = highPass();
        for (size_t i = side; i < signal.size(); i += 2)
            out[i] = static_cast<float>(b.run(a.run(static_cast<double>(signal[i]))));
    }
    return out;
}

double loudness(const Stereo& weighted, size_t from, size_t to) {
    return toLufs(meanSquare(weighted, from, to));
}

double integratedLoudness(const Stereo& weighted) {
    // At 44.1 kHz these are 17640 and 4410 frames, so consecutive blocks overlap by three
    // quarters.
    constexpr size_t kLength = static_cast<size_t>(kRate) * 4 / 10, kStep = static_cast<size_t>(kRate) / 10;
    std::vector<double> blocks;
    // A signal shorter than one block yields no blocks, and the function returns -200.
    for (size_t first = 0; first + kLength <= weighted.size() / 2; first += kStep) {
        const double p = meanSquare(weighted, first, first + kLength);
        if (toLufs(p) > -70.0)
            blocks.push_back(p);
    }
    double mean = 0.0;
    for (double p : blocks)
        mean += p;
    if (blocks.empty())
        return -200.0;
    mean /= static_cast<double>(blocks.size());
    // Mean power times 0.1 is 10 dB (10 LU) under the mean. For example, a mean power of 0.02
    // gives a gate of 0.002, and only blocks strictly above it count.
    const double gate = mean * std::pow(10.0, -1.0);
    double sum = 0.0;
    size_t count = 0;
    for (double p : blocks)
        if (p > gate) {
            sum += p;
            ++count;
        }
    return count ? toLufs(sum / static_cast<double>(count)) : -200.0;
}

} // namespace music
