/*
 * Per-thread generator; the unsigned update wraps modulo 2^32.
 */
#include "kit/sys/Rand.h"

namespace kit::sys {

namespace {
thread_local uint32_t tState = 1;
}

int rand() {
    tState = tState * 214013u + 2531011u;
    // From state 1 the state becomes 2745024, and 2745024 >> 16 is 41.
    return static_cast<int>((tState >> 16) & 0x7fffu);
}

void setRandState(uint32_t state) {
    tState = state;
}

} // namespace kit::sys
