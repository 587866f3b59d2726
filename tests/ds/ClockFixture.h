// A music clock under test control: the module plays into a scripted output that the test
// pulls, and the performance counter only moves when the test says (plus a fixed cost per read,
// as a real counter has).
#pragma once

#include "ds/Music.h"
#include "kit/audio/Audio.h"
#include "kit/sys/Counter.h"
#include "kit/sys/MessageBox.h"
#include "tests/modules/TestModules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ClockFixture : public ::testing::Test {
protected:
    static constexpr int64_t kFrequency = 1000000;
    static constexpr int64_t kReadCost = 3; // counts that pass during one counter read

    void SetUp() override {
        resetClock();
        kit::sys::setPerformanceCounterSource([this] { return mCount += kReadCost; }, [] { return kFrequency; });
        kit::audio::setOutputFactory([this] {
            auto output = std::make_unique<testmod::ScriptedOutput>();
            output->failStart = mFailStart;
            mOutput = output.get();
            return output;
        });
        kit::sys::setMessageBoxHandler([this](const std::string& text, const std::string& caption,
                                              kit::sys::BoxStacking) { mBoxes.push_back(caption + ": " + text); });
    }

    void TearDown() override {
        ds::musicShutdown();
        resetClock();
        kit::audio::setOutputFactory(nullptr);
        kit::sys::setPerformanceCounterSource(nullptr, nullptr);
        kit::sys::setMessageBoxHandler(nullptr);
    }

    static void resetClock() {
        ds::gMusic = 0;
        ds::gOrder = 0;
        ds::gRow = 0;
        ds::gPaused = false;
        ds::gTime = 0.0;
        ds::gDeltaTime = 0.0;
        ds::gTimer = nullptr;
    }

    // Five orders of 4 rows, then the 16-row order 4 and a last order of 4, at speed 3.
    static const std::vector<int>& songRows() {
        static const std::vector<int> rows{4, 4, 4, 4, 16, 4};
        return rows;
    }
    static constexpr int kSpeed = 3;

    bool startSong() {
        mModule = testmod::clickModule(songRows(), kSpeed);
        return ds::musicInit(mModule.data(), static_cast<uint32_t>(mModule.size()));
    }

    // First output frame of a row of the song.
    static int64_t frameOf(int order, int row) {
        int64_t rows = row;
        for (int o = 0; o < order; ++o) {
            rows += songRows()[o];
        }
        return rows * testmod::rowFrames(kSpeed);
    }

    // Pulls until `frame` is the frame being heard.
    void hear(int64_t frame) {
        std::vector<float> buffer(2 * 256);
        while (mPulled <= frame) {
            const int n = static_cast<int>(std::min<int64_t>(256, frame + 1 - mPulled));
            mOutput->pull(buffer.data(), n);
            mPulled += n;
        }
    }

    void advanceSeconds(double seconds) { mCount += static_cast<int64_t>(seconds * kFrequency); }

    int64_t mCount = 1000;
    int64_t mPulled = 0;
    bool mFailStart = false;
    testmod::ScriptedOutput* mOutput = nullptr;
    std::vector<uint8_t> mModule;
    std::vector<std::string> mBoxes;
};
