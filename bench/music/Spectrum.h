// Energy in a few frequency bands, from FFTs of 4096 frames with 50 % overlap under a sine window
// (its squares overlap to exactly 1, so the band energies of all windows add up to the signal's
// energy). Only what the analysis needs: no phase, no finer resolution.
#pragma once

#include <array>
#include <complex>
#include <vector>

namespace music {

// Band edges in Hz: below 100, 100-250, 250-1k, 1k-4k, 4k-8k, 8k-16k, above 16k.
constexpr int kBands = 7;
constexpr std::array<double, kBands + 1> kBandEdges = {0, 100, 250, 1000, 4000, 8000, 16000, 1e9};
const char* bandName(int band);

using BandEnergy = std::array<double, kBands>;

class CSpectrum {
public:
    static constexpr size_t kSize = 4096, kHop = kSize / 2;

    CSpectrum();
    // Adds the band energies of one window of kSize mono samples to `out`.
    void addWindow(const std::vector<float>& samples, BandEnergy& out);

private:
    void transform();

    std::vector<double> mWindow;
    std::vector<std::complex<double>> mBuffer, mTwiddle;
    std::vector<int> mBand; // band of each bin
};

} // namespace music
