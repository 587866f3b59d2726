// ds::CTimer on a counter the test drives: each read costs a fixed number of counts, and the test
// can stall the counter between two given reads, as a preemption does. The calibration must not
// take a stalled pair for the cost of a read, and each tick must stamp with a read of its own.
#include "ds/CTimer.h"
#include "kit/sys/Counter.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr int64_t kFrequency = 1000000;
constexpr int64_t kReadCost = 3;

class ScriptedCounter {
public:
    ScriptedCounter() {
        kit::sys::setPerformanceCounterSource([this] { return read(); }, [] { return kFrequency; });
    }
    ~ScriptedCounter() { kit::sys::setPerformanceCounterSource(nullptr, nullptr); }
    ScriptedCounter(const ScriptedCounter&) = delete;
    ScriptedCounter& operator=(const ScriptedCounter&) = delete;

    // The counter jumps by `seconds` right after the n-th read from now (n = 1: the next read).
    void stallAfterRead(int n, double seconds) { mStalls[mReads + n] = toCounts(seconds); }
    void clearStalls() { mStalls.clear(); }
    void advance(double seconds) { mCount += toCounts(seconds); }

private:
    static int64_t toCounts(double seconds) { return static_cast<int64_t>(seconds * kFrequency + 0.5); }

    int64_t read() {
        mCount += kReadCost;
        const int64_t value = mCount;
        const auto stall = mStalls.find(++mReads);
        if (stall != mStalls.end()) {
            mCount += stall->second;
        }
        return value;
    }

    int64_t mCount = 5000;
    int64_t mReads = 0;
    std::map<int64_t, int64_t> mStalls;
};

// Stalls inside every read pair from the given one on (pairs counted from 1), far beyond any
// sensible number of calibration pairs.
std::vector<int> everyPairFrom(int pair) {
    std::vector<int> reads;
    for (int p = pair; p <= 200; ++p) {
        reads.push_back(2 * p - 1);
    }
    return reads;
}

TEST(CTimer, APreemptionWhileCalibratingIsNotTakenOffEveryFrame) {
    struct Case {
        const char* name;
        std::vector<int> stalledAfterReads; // calibration reads come in pairs: 1-2, 3-4, ...
    };
    const Case cases[] = {
        {"no stall", {}},       {"first pair", {1}},
        {"second pair", {3}},   {"first two pairs", {1, 3}},
        {"between pairs", {2}}, {"every pair but the first", everyPairFrom(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCounter counter;
        for (int read : c.stalledAfterReads) {
            counter.stallAfterRead(read, 0.012);
        }
        ds::CTimer timer;
        counter.clearStalls();
        EXPECT_DOUBLE_EQ(timer.getOverhead(), static_cast<double>(kReadCost));
        timer.restart();
        counter.advance(0.0167);
        timer.tick();
        // The read that ends the frame costs what the calibration takes off: the delta is exact.
        EXPECT_DOUBLE_EQ(timer.getDelta(), 0.0167);
    }
}

TEST(CTimer, EachTickStampsWithASecondReadLeavingOutTheStretchBetween) {
    ScriptedCounter counter;
    ds::CTimer timer;
    timer.restart();
    counter.advance(0.02);
    counter.stallAfterRead(1, 1.0); // between the tick's two reads
    timer.tick();
    EXPECT_DOUBLE_EQ(timer.getDelta(), 0.02);
    counter.advance(0.02);
    timer.tick();
    EXPECT_DOUBLE_EQ(timer.getDelta(), 0.02) << "the next frame was measured from the tick's first read";
}

} // namespace
