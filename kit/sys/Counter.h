// The high-resolution performance counter, as counts and counts per second.
// A test can replace the counter's source to drive the clock by hand.
#pragma once

#include <cstdint>
#include <functional>

namespace kit::sys {

// Current counter value.
int64_t queryPerformanceCounter();
// Counts per second; constant for the run.
int64_t queryPerformanceFrequency();

// Replaces the counter (and its frequency) for tests; empty functions restore the real one.
void setPerformanceCounterSource(std::function<int64_t()> counter, std::function<int64_t()> frequency);

} // namespace kit::sys
