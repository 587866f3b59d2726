// See Spectrum.h. A plain iterative radix-2 FFT; fast enough for a few hundred thousand windows.
#include "bench/music/Spectrum.h"

#include "bench/music/SongRender.h"

#include <cmath>

namespace music {

const char* bandName(int band) {
    static const char* const kNames[kBands] = {"<100", "100-250", "250-1k", "1k-4k", "4k-8k", "8k-16k", ">16k"};
    // No range check: band must be between 0 and kBands - 1.
    return kNames[band];
}

CSpectrum::CSpectrum() : mWindow(kSize), mBuffer(kSize), mTwiddle(kSize / 2), mBand(kSize / 2 + 1) {
    for (size_t i = 0; i < kSize; ++i)
        mWindow[i] = std::sin(M_PI * (static_cast<double>(i) + 0.5) / kSize);
    for (size_t i = 0; i < kSize / 2; ++i)
        mTwiddle[i] = std::polar(1.0, -2.0 * M_PI * static_cast<double>(i) / kSize);
    for (size_t k = 0; k <= kSize / 2; ++k) {
        // Example: bin 10 is 10 * 44100 / 4096 ≈ 107.7 Hz, which falls in band 1 (100-250).
        const double hz = static_cast<double>(k) * kRate / kSize;
        int b = 0;
        // Moves to the last band whose lower edge the frequency reaches.
        while (b + 1 < kBands && hz >= kBandEdges[static_cast<size_t>(b) + 1])
            ++b;
        mBand[k] = b;
    }
}

void CSpectrum::addWindow(const std::vector<float>& samples, BandEnergy& out) {
    for (size_t i = 0; i < kSize; ++i)
        mBuffer[i] = mWindow[i] * samples[i];
    transform();
    // Parseval: the window's energy is the sum over all bins divided by the size; the negative
    // frequencies mirror the positive ones.
    for (size_t k = 0; k <= kSize / 2; ++k) {
        const double weight = (k == 0 || k == kSize / 2) ? 1.0 : 2.0;
        out[static_cast<size_t>(mBand[k])] += weight * std::norm(mBuffer[k]) / kSize;
    }
}

void CSpectrum::transform() {
    // Bit-reversal permutation: j counts in reversed bit order, and swapping only when i < j
    // exchanges each pair once.
    for (size_t i = 1, j = 0; i < kSize; ++i) {
        size_t bit = kSize >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(mBuffer[i], mBuffer[j]);
    }
    for (size_t len = 2; len <= kSize; len <<= 1) {
        const size_t step = kSize / len;
        for (size_t i = 0; i < kSize; i += len)
            for (size_t k = 0; k < len / 2; ++k) {
                // Radix-2 butterfly: the pair's upper input is rotated by the twiddle, then
                // subtracted from and added to the lower input in place.
                const std::complex<double> t = mTwiddle[k * step] * mBuffer[i + k + len / 2];
                mBuffer[i + k + len / 2] = mBuffer[i + k] - t;
                mBuffer[i + k] += t;
            }
    }
}

} // namespace music
