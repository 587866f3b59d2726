// Seeded generator for the data generator: a small PCG32, so every image and mesh comes out the
// same on every machine. No standard-library distributions (their output is not portable).
#pragma once

#include <cstdint>

class CRandom {
public:
    explicit CRandom(uint64_t seed);

    // Next 32 random bits.
    uint32_t next();
    // Uniform in [0, 1), 24 bits of resolution.
    float unit();
    // Uniform in [lo, hi).
    float range(float lo, float hi);

private:
    uint64_t mState;
};
