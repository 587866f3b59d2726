#include "ds/CTimer.h"

#include "kit/sys/Counter.h"

namespace ds {

namespace {
// Back-to-back read pairs tried when calibrating; the quickest one is the cost of a read.
constexpr int kCalibrationPairs = 16;
} // namespace

CTimer::CTimer() {
    mFrequency = kit::sys::queryPerformanceFrequency();
    mFrequencyD = static_cast<double>(mFrequency);
    // One pair alone can catch a preemption (milliseconds under load), which would then be taken
    // off every frame of the run: the smallest of several pairs is the read's own cost.
    for (int i = 0; i < kCalibrationPairs; ++i) {
        const int64_t first = kit::sys::queryPerformanceCounter();
        const int64_t second = kit::sys::queryPerformanceCounter();
        if (i == 0 || second - first < mNowCount - mLastCount) {
            mLastCount = first;
            mNowCount = second;
        }
    }
    mLast = static_cast<double>(mLastCount);
    mNow = static_cast<double>(mNowCount);
    mOverhead = static_cast<double>(mNowCount - mLastCount);
}

void CTimer::restart() {
    mLastCount = kit::sys::queryPerformanceCounter();
    mLast = static_cast<double>(mLastCount);
}

void CTimer::tick() {
    mNowCount = kit::sys::queryPerformanceCounter();
    mNow = static_cast<double>(mNowCount);
    mDelta = ((mNow - mLast) - mOverhead) / mFrequencyD;
    // A second read, not a copy of mNow: the stretch between the two reads is left out.
    mLastCount = kit::sys::queryPerformanceCounter();
    mLast = static_cast<double>(mLastCount);
}

} // namespace ds
