// How far the music clock's calibration of one counter read can go wrong under load: many
// calibrations while every core is kept busy, one back-to-back read pair (the way it was first
// built) against ds::CTimer's smallest of several pairs. Whatever a calibration measures is taken
// off every frame of the run. Prints figures; asserts nothing.
//   timer_calibration_bench [calibrations, default 2000000]
#include "ds/CTimer.h"
#include "kit/sys/Counter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct Figures {
    double maxUs = 0.0;
    long aboveOneMs = 0;
};

void note(Figures& f, double counts, double frequency) {
    const double us = counts * 1e6 / frequency;
    f.maxUs = std::max(f.maxUs, us);
    if (us > 1000.0) {
        ++f.aboveOneMs;
    }
}

} // namespace

int main(int argc, char** argv) {
    const long calibrations = argc > 1 ? std::atol(argv[1]) : 2000000;
    const double frequency = static_cast<double>(kit::sys::queryPerformanceFrequency());

    // Load: one spinning thread per core, so the calibrating thread gets preempted now and then. Said
    // before it starts: the machine is fully busy until the figures appear.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("timer calibration: %ld calibrations while %u threads spin, one per core; every core stays busy "
                "until the figures appear (the default count takes about 15 s)\n",
                calibrations, cores);
    std::fflush(stdout);
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < cores; ++i) {
        load.emplace_back([&stop] {
            volatile unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                spin = spin + 1;
            }
        });
    }

    Figures onePair, smallestPair;
    for (long i = 0; i < calibrations; ++i) {
        const int64_t first = kit::sys::queryPerformanceCounter();
        const int64_t second = kit::sys::queryPerformanceCounter();
        note(onePair, static_cast<double>(second - first), frequency);
        note(smallestPair, ds::CTimer().getOverhead(), frequency);
    }
    stop = true;
    for (std::thread& t : load) {
        t.join();
    }

    std::printf("timer calibration, %ld calibrations with every core busy:\n", calibrations);
    std::printf("  one read pair:         largest %.3f us, %ld above 1 ms\n", onePair.maxUs, onePair.aboveOneMs);
    std::printf("  smallest of the pairs: largest %.3f us, %ld above 1 ms\n", smallestPair.maxUs,
                smallestPair.aboveOneMs);
    return 0;
}
