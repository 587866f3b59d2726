// PCG32 (XSH RR) with a fixed increment.
#include "tools/datagen/Random.h"

// Seeding takes one step from zero, adds the seed, then steps again, so the seed is mixed in
// before the first output.
CRandom::CRandom(uint64_t seed) : mState(0) {
    next();
    mState += seed;
    next();
}

uint32_t CRandom::next() {
    uint64_t old = mState;
    mState = old * 6364136223846793005ULL + 1442695040888963407ULL;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float CRandom::unit() {
    // Keeps the top 24 bits and scales by 2^-24, so the largest value, 16777215, gives
    // 16777215/16777216, just below 1.
    return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

float CRandom::range(float lo, float hi) {
    return lo + (hi - lo) * unit();
}
