// The global generator and its float conversion. See Rand.h.
#include "kit/gl/Rand.h"

#include <cmath>
#include <random>

namespace kit {

namespace {

std::mt19937& generator() {
    static std::mt19937 sGenerator(Rand::kDefaultSeed);
    return sGenerator;
}

} // namespace

float Rand::randFloat() {
    // The top 24 bits fill a float's mantissa exactly: multiples of 2^-24 from 0 to 1 - 2^-24.
    return static_cast<float>(generator()() >> 8) * (1.0f / 16777216.0f);
}

float Rand::randFloat(float to) {
    return randFloat(0.0f, to);
}

float Rand::randFloat(float from, float to) {
    const float value = from + (to - from) * randFloat();
    // Rounding can land on the upper bound, which the half-open range excludes.
    return (from < to && value >= to) ? std::nextafter(to, from) : value;
}

void Rand::randSeed(uint32_t seed) {
    generator().seed(seed);
}

} // namespace kit
