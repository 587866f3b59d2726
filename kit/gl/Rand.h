// The framework's global random generator (`Rand::randFloat`): one Mersenne twister (std::mt19937, whose
// sequence the C++ standard fixes) started from a fixed seed, with our own conversion to floats, so every
// run and every standard library gives the same values. One thread only.
#pragma once

#include <cstdint>

namespace kit {

class Rand {
public:
    // The seed the global generator starts from.
    static constexpr uint32_t kDefaultSeed = 310;

    // Uniform in [0, 1).
    static float randFloat();
    // Uniform in [0, to).
    static float randFloat(float to);
    // Uniform in [from, to).
    static float randFloat(float from, float to);
    // Restarts the global generator from `seed` (tests only; the demo never reseeds).
    static void randSeed(uint32_t seed);
};

} // namespace kit
