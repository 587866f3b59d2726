// The run-time library's rand as the demo was written against: one state per thread,
// starting at 1, never seeded; state = state * 214013 + 2531011, result = bits 16..30.
// glibc's rand is a different generator and is never used.
#pragma once

#include <cstdint>

namespace kit::sys {

constexpr int RAND_MAX_VALUE = 32767;

// Next value, 0 to 32767.
int rand();

// Sets this thread's state (tests only; the demo never seeds).
void setRandState(uint32_t state);

} // namespace kit::sys
