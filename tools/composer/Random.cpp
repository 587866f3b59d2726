// xorshift32; see Random.h.
#include "tools/composer/Random.h"

namespace composer {

// Xorshift stays at zero once there, so a zero seed becomes a fixed nonzero state.
CRandom::CRandom(uint32_t seed) : mState(seed != 0 ? seed : 0x9e3779b9u) {}

uint32_t CRandom::next() {
    mState ^= mState << 13;
    mState ^= mState >> 17;
    mState ^= mState << 5;
    return mState;
}

// The top 24 bits over 2^24, so 1.0 is never returned.
double CRandom::unit() {
    return (next() >> 8) * (1.0 / 16777216.0);
}

double CRandom::bipolar() {
    return 2.0 * unit() - 1.0;
}

} // namespace composer
