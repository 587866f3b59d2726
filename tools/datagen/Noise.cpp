// Value noise on an integer lattice with quintic fade.
#include "tools/datagen/Noise.h"

#include <cmath>

namespace noise {

// Mixes seed, x and y with multiplies and xor-shifts. The top 24 bits are scaled by 2^-24, so
// every result is exactly representable and below 1.
float hash(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// Makes the remainder non-negative: wrap(-1, 4) gives -1 % 4 = -1, then 3. A period of 0 or less
// leaves indices unwrapped.
static int wrap(int i, int period) {
    if (period <= 0) {
        return i;
    }
    int m = i % period;
    return m < 0 ? m + period : m;
}

// Computes 6t^5 - 15t^4 + 10t^3, which is 0 at t = 0 and 1 at t = 1 with flat slopes at both ends;
// fade(0.5) = 0.5.
static float fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// floor keeps negative inputs right: x = -0.25 lands in cell -1 with a fraction of 0.75. The four
// corner hashes are then blended bilinearly with the faded fractions.
float value(float x, float y, uint32_t seed, int period) {
    float fx = std::floor(x);
    float fy = std::floor(y);
    int ix = static_cast<int>(fx);
    int iy = static_cast<int>(fy);
    float tx = fade(x - fx);
    float ty = fade(y - fy);
    int x0 = wrap(ix, period), x1 = wrap(ix + 1, period);
    int y0 = wrap(iy, period), y1 = wrap(iy + 1, period);
    float a = hash(x0, y0, seed) + (hash(x1, y0, seed) - hash(x0, y0, seed)) * tx;
    float b = hash(x0, y1, seed) + (hash(x1, y1, seed) - hash(x0, y1, seed)) * tx;
    return a + (b - a) * ty;
}

// The period doubles with the frequency, so every octave tiles at the same input period. Dividing
// by the weight sum (0.875 for three octaves) keeps the result in [0, 1).
float fbm(float x, float y, uint32_t seed, int octaves, int period) {
    float sum = 0.0f;
    float weight = 0.5f;
    float total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += value(x, y, seed + static_cast<uint32_t>(o) * 101u, period) * weight;
        total += weight;
        x *= 2.0f;
        y *= 2.0f;
        period *= 2;
        weight *= 0.5f;
    }
    return sum / total;
}

} // namespace noise
