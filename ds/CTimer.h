// The music clock's timer over the high-resolution counter: frame deltas in seconds, each
// shortened by the calibrated cost of one counter read. It keeps no running total.
#pragma once

#include <cstdint>

namespace ds {

class CTimer {
public:
    // Reads the frequency and calibrates the cost of one counter read: the smallest of several
    // back-to-back pairs of reads (their stamps stay as the last and current ones).
    CTimer();

    // Takes a fresh stamp: the next tick measures from here.
    void restart();
    // Measures the time since the last stamp into mDelta, then stamps again with a second read.
    void tick();

    double getDelta() const { return mDelta; }
    // The calibrated cost of one counter read, in counts, taken off every delta.
    double getOverhead() const { return mOverhead; }

private:
    int64_t mFrequency = 0;
    double mFrequencyD = 0.0;
    int64_t mLastCount = 0;
    double mLast = 0.0;
    int64_t mNowCount = 0;
    double mNow = 0.0;
    double mOverhead = 0.0;
    double mDelta = 0.0;
};

} // namespace ds
