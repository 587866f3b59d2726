#include "ds/CTimer.h"

#include "kit/sys/Counter.h"

namespace ds {

CTimer::CTimer() {
    mFrequency = kit::sys::queryPerformanceFrequency();
    mFrequencyD = static_cast<double>(mFrequency);
    mLastCount = kit::sys::queryPerformanceCounter();
    mLast = static_cast<double>(mLastCount);
    mNowCount = kit::sys::queryPerformanceCounter();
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
