// The composer's own noise source: xorshift32 with a fixed seed per sound, so the samples come out
// the same on every machine. Not for anything that needs statistical quality.
#pragma once

#include <cstdint>

namespace composer {

class CRandom {
public:
    explicit CRandom(uint32_t seed);

    uint32_t next();
    // Uniform in [-1, 1).
    double bipolar();
    // Uniform in [0, 1).
    double unit();

private:
    uint32_t mState;
};

} // namespace composer
