// kit::audio: the position reported is the row being heard, exactly, through a pulled output;
// pausing halts sound and position together; the end keeps the last row; every call is safe in
// every state; the sound device path opens SDL's chosen driver and fails without one, and a block
// whose rendering throws plays as silence without ending the process.
#include "kit/audio/Audio.h"
#include "kit/audio/DeviceOutput.h"
#include "kit/audio/PulledClock.h"
#include "kit/sys/Counter.h"
#include "tests/modules/TestModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace audio = kit::audio;

namespace {

struct Position {
    int order;
    int row;
    bool operator==(const Position& o) const { return order == o.order && row == o.row; }
};

std::ostream& operator<<(std::ostream& os, const Position& p) {
    return os << "order " << p.order << " row " << p.row;
}

// Each test gets a scripted output that nothing plays by itself: the test moves time on by pulling
// frames from it with pullTo, so the reported position can be checked against exact frame counts.
class AudioTest : public ::testing::Test {
protected:
    // The library takes ownership of the returned output, and the fixture keeps only a raw pointer
    // to it. mOutput is set only when the library calls the factory, so start (or init) must run
    // before any pull.
    void SetUp() override {
        audio::setOutputFactory([this] {
            auto output = std::make_unique<testmod::ScriptedOutput>();
            mOutput = output.get();
            return output;
        });
    }
    // The factory is cleared because its lambda captures this. Otherwise a later test that
    // installs no factory could call back into a destroyed fixture.
    void TearDown() override {
        audio::free();
        audio::setOutputFactory(nullptr);
    }

    // Calls init, musicLoad and channelPlay with restart in that order. The checks use EXPECT, so
    // a failure is reported and the test goes on with whatever handle came back.
    audio::HMUSIC start(const std::vector<uint8_t>& module) {
        EXPECT_TRUE(audio::init(testmod::kRate));
        const audio::HMUSIC music = audio::musicLoad(module.data(), static_cast<uint32_t>(module.size()));
        EXPECT_NE(music, 0u);
        EXPECT_TRUE(audio::channelPlay(music, true));
        return music;
    }

    // Order is in the low 16 bits and row in the next 16. For example, a value of 0x00030001 reads
    // as order 1, row 3.
    static Position position(audio::HMUSIC music) {
        const uint64_t value = audio::channelGetPosition(music, audio::POS_MUSIC_ORDER);
        return {static_cast<int>(value & 0xffff), static_cast<int>((value >> 16) & 0xffff)};
    }

    // Pulls in blocks of at most 512 stereo frames until mPulled reaches the frame; a frame
    // already reached pulls nothing. For example, going from 0 to 1100 pulls 512, 512, then 76.
    // Only the last block's samples stay in the buffer, because the tests read position, not
    // sound, here.
    void pullTo(int64_t frame) {
        std::vector<float> buffer(2 * 512);
        while (mPulled < frame) {
            const int n = static_cast<int>(std::min<int64_t>(512, frame - mPulled));
            mOutput->pull(buffer.data(), n);
            mPulled += n;
        }
    }

    testmod::ScriptedOutput* mOutput = nullptr;
    // Frames pulled since the current output was created; it must be reset to 0 whenever TearDown
    // and SetUp make a new one.
    int64_t mPulled = 0;
};

struct SyncCase {
    const char* name;
    std::vector<int> rows;
    // lastSpeed and lastTempo are passed through to clickModule; only the slow-last-row case sets
    // them.
    int speed, tempo, lastSpeed, lastTempo;
};

TEST_F(AudioTest, PositionTurnsToEachRowOnItsFirstHeardFrame) {
    const SyncCase cases[] = {
        {"speed 6 at 125 BPM", {8, 4, 8}, 6, 125, 0, 0},
        {"speed 4 at 125 BPM, short rows", {4, 16, 4}, 4, 125, 0, 0},
        {"speed 2 at 48 BPM, fractional ticks", {6, 6}, 2, 48, 0, 0},
        {"a slow last row, 31 ticks at 48 BPM", {4, 4}, 6, 125, 31, 48},
    };
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a freshly freed library and a new scripted output.
        TearDown();
        SetUp();
        mPulled = 0;
        const std::vector<uint8_t> module = testmod::clickModule(c.rows, c.speed, c.tempo, c.lastSpeed, c.lastTempo);
        const std::vector<int64_t> onsets = testmod::clickOnsets(module);
        const audio::HMUSIC music = start(module);

        std::vector<Position> rows;
        // Expands the per-order row counts into the sequence of rows in play order. For {8, 4, 8}
        // that is 20 entries: (0,0)…(0,7), (1,0)…(1,3), (2,0)…(2,7). This list must match
        // clickOnsets one for one.
        for (size_t order = 0; order < c.rows.size(); ++order) {
            for (int row = 0; row < c.rows[order]; ++row) {
                rows.push_back({static_cast<int>(order), row});
            }
        }
        ASSERT_EQ(onsets.size(), rows.size());
        // The last frame pulled is the one being heard.
        for (size_t i = 0; i < rows.size(); ++i) {
            pullTo(onsets[i]);
            // After pulling up to onsets[i], the last frame heard is onsets[i]-1, which still
            // belongs to the row before. Row 0 has no row before it, so the first row is expected.
            EXPECT_EQ(position(music), i > 0 ? rows[i - 1] : rows[0]) << "last frame of the row before " << i;
            pullTo(onsets[i] + 1);
            EXPECT_EQ(position(music), rows[i]) << "on the first frame of row " << i << " at " << onsets[i];
        }
    }
}

TEST_F(AudioTest, AfterTheEndTheLastRowStays) {
    const std::vector<uint8_t> module = testmod::clickModule({4, 4}, 3);
    const audio::HMUSIC music = start(module);
    // The module has 8 rows at speed 3; 20000 frames past their total length is well after the
    // end.
    pullTo(8 * testmod::rowFrames(3) + 20000);
    EXPECT_EQ(position(music), (Position{1, 3}));
    pullTo(mPulled + 44100);
    EXPECT_EQ(position(music), (Position{1, 3}));
}

TEST_F(AudioTest, PauseHaltsSoundAndPositionAndResumesWhereItStopped) {
    const std::vector<uint8_t> module = testmod::clickModule({8, 8}, 3);
    // Row 3 plus 123 frames puts the pause in the middle of a row, not on a row boundary.
    const int64_t pauseAt = 3 * testmod::rowFrames(3) + 123;
    const int block = 4096;

    // What plays after the pause point when nothing pauses.
    audio::HMUSIC music = start(module);
    pullTo(pauseAt);
    std::vector<float> expected(2 * block);
    mOutput->pull(expected.data(), block);
    TearDown();
    SetUp();
    mPulled = 0;

    music = start(module);
    pullTo(pauseAt);
    const Position before = position(music);
    ASSERT_TRUE(audio::channelPause(music));
    // Filled with 1.0 so the check also fails if the output leaves the buffer untouched instead of
    // writing zeros.
    std::vector<float> during(2 * block, 1.0f);
    mOutput->pull(during.data(), block);
    for (float s : during) {
        ASSERT_EQ(s, 0.0f) << "sound while paused";
    }
    EXPECT_EQ(position(music), before);
    // Passing false resumes from the paused point; the restart test shows that true goes back to
    // the top.
    ASSERT_TRUE(audio::channelPlay(music, false));
    EXPECT_EQ(position(music), before);
    std::vector<float> after(2 * block);
    mOutput->pull(after.data(), block);
    // Comparison is exact, sample for sample, with the block the unpaused run produced after the
    // same point.
    EXPECT_EQ(after, expected) << "resuming did not continue exactly where the pause began";
}

TEST_F(AudioTest, RestartPlaysFromTheTopAgain) {
    const std::vector<uint8_t> module = testmod::clickModule({4, 4}, 3);
    const audio::HMUSIC music = start(module);
    // With 4 rows per order, row index 6 is order 1, row 2.
    pullTo(6 * testmod::rowFrames(3) + 10);
    EXPECT_EQ(position(music), (Position{1, 2}));
    ASSERT_TRUE(audio::channelPlay(music, true));
    EXPECT_EQ(position(music), (Position{0, 0}));
    std::vector<float> buffer(2 * 600);
    mOutput->pull(buffer.data(), 600);
    // The test expects 600 frames at speed 3 to stay within row 0.
    EXPECT_EQ(position(music), (Position{0, 0}));
}

TEST_F(AudioTest, EveryCallIsSafeInEveryState) {
    const std::vector<uint8_t> module = testmod::clickModule({4}, 3);
    // In every idle state, each per-handle call must refuse: false, or POSITION_ERROR for the
    // position.
    const auto expectIdle = [&](const char* state, uint32_t handle) {
        SCOPED_TRACE(state);
        EXPECT_FALSE(audio::channelPlay(handle, true));
        EXPECT_FALSE(audio::channelPlay(handle, false));
        EXPECT_FALSE(audio::channelPause(handle));
        EXPECT_EQ(audio::channelGetPosition(handle, audio::POS_MUSIC_ORDER), audio::POSITION_ERROR);
        EXPECT_FALSE(audio::musicFree(handle));
    };

    expectIdle("before init", 0);
    EXPECT_EQ(audio::musicLoad(module.data(), static_cast<uint32_t>(module.size())), 0u);
    EXPECT_FALSE(audio::stop());
    EXPECT_FALSE(audio::free());

    // A factory that returns an empty pointer makes init fail.
    audio::setOutputFactory([] { return std::unique_ptr<audio::AudioOutput>(); });
    EXPECT_FALSE(audio::init(testmod::kRate));
    expectIdle("after a failed init", 0);
    EXPECT_FALSE(audio::free());
    // The failed-init factory replaced the fixture's own, so it is installed again before the real
    // init.
    SetUp();

    ASSERT_TRUE(audio::init(testmod::kRate));
    EXPECT_FALSE(audio::init(testmod::kRate)) << "a second init";
    expectIdle("initialised, handle 0", 0);
    // Bytes that form no module must be refused with handle 0, like a zero length.
    const std::vector<uint8_t> garbage(1000, 0x5a);
    EXPECT_EQ(audio::musicLoad(garbage.data(), static_cast<uint32_t>(garbage.size())), 0u);
    EXPECT_EQ(audio::musicLoad(module.data(), 0), 0u) << "an empty module";
    const audio::HMUSIC music = audio::musicLoad(module.data(), static_cast<uint32_t>(module.size()));
    ASSERT_NE(music, 0u);
    EXPECT_EQ(audio::channelGetPosition(music, 0), audio::POSITION_ERROR) << "a mode other than music order";
    EXPECT_TRUE(audio::stop());
    // stop returns true again on a second call while initialised.
    EXPECT_TRUE(audio::stop());
    EXPECT_TRUE(audio::musicFree(music));
    // A freed handle behaves like one never loaded.
    expectIdle("after musicFree", music);
    EXPECT_TRUE(audio::free());
    EXPECT_FALSE(audio::free());
    expectIdle("after free", music);
}

// Sets an environment variable for the lifetime of the object, then restores the earlier value or
// removes it. mName keeps only the pointer, so the name must outlive the object; the string
// literals used here do. The old value is copied because getenv's pointer may not survive setenv.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        const char* old = std::getenv(name);
        mHad = old != nullptr;
        if (mHad) {
            mOld = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (mHad) {
            setenv(mName, mOld.c_str(), 1);
        } else {
            unsetenv(mName);
        }
    }

private:
    const char* mName;
    std::string mOld;
    bool mHad = false;
};

TEST(AudioDevice, InitFailsWhenNoDeviceCanBeOpened) {
    // A null factory makes init take the SDL device path, so the driver variable decides the
    // outcome.
    audio::setOutputFactory(nullptr);
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_FALSE(audio::init(testmod::kRate));
    // free fails too, showing the failed init left nothing initialised.
    EXPECT_FALSE(audio::free());
}

TEST(AudioDevice, PlaysThroughTheDummyDriverInRealTime) {
    audio::setOutputFactory(nullptr);
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    const std::vector<uint8_t> module = testmod::clickModule({64}, 1);
    ASSERT_TRUE(audio::init(testmod::kRate));
    const audio::HMUSIC music = audio::musicLoad(module.data(), static_cast<uint32_t>(module.size()));
    ASSERT_NE(music, 0u);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(audio::channelPlay(music, true));
    // Reads only the row bits; the single order makes the order bits irrelevant.
    auto heardRow = [music] {
        return static_cast<int>((audio::channelGetPosition(music, audio::POS_MUSIC_ORDER) >> 16) & 0xffff);
    };
    // The device moves the music on by itself; a busy machine may hold its thread back, so the test
    // waits for row 10 (two minutes at most: a stopped device) and checks that it never runs ahead
    // of real time, where rows last 20 ms.
    const auto giveUp = start + std::chrono::minutes(2);
    int row = heardRow();
    while (row < 10 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        row = heardRow();
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GE(row, 10) << "the music did not move on";
    // Rows last 20 ms, so row 10 must not appear before 0.2 s of real time.
    EXPECT_LE(row * 0.020, elapsed) << "row " << row << " heard after " << elapsed << " s";
    ASSERT_TRUE(audio::channelPause(music));
    const uint64_t paused = audio::channelGetPosition(music, audio::POS_MUSIC_ORDER);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(audio::channelGetPosition(music, audio::POS_MUSIC_ORDER), paused);
    EXPECT_TRUE(audio::stop());
    EXPECT_TRUE(audio::musicFree(music));
    EXPECT_TRUE(audio::free());
}

// Every other block throws after writing its samples; the device must play it as silence and go
// on asking for the next. SDL's disk driver writes what the device plays to a file.
TEST(AudioDevice, ABlockWhoseRenderingThrowsPlaysAsSilenceAndTheMusicGoesOn) {
    // mkdtemp replaces the XXXXXX in place, which is why the template is a writable array.
    char dir[] = "/tmp/audio-barrier-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/played.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", path.c_str());
    // Both counters are written on the device's thread and read here.
    std::atomic<int> blocks{0};
    std::atomic<int> blockFrames{0};
    {
        // Scoped so the device is closed before its output file is read.
        audio::DeviceOutput output;
        ASSERT_TRUE(output.open(testmod::kRate, [&](float* out, int frames) {
            std::fill(out, out + 2 * frames, 0.5f);
            blockFrames = frames;
            // blocks++ yields the old count, so blocks 0, 2, 4 and 6 render 0.5 everywhere, and
            // blocks 1, 3, 5 and 7 write 0.5 and then throw.
            if (blocks++ % 2 == 1) {
                throw std::runtime_error("render failed");
            }
        }));
        ASSERT_TRUE(output.setRunning(true));
        // Two minutes only catch a device that stopped: a busy machine may hold its thread back.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (blocks < 8 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        output.setRunning(false);
    }
    ASSERT_GE(blocks, 8) << "the device stopped asking for blocks";

    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The raw file is read as interleaved floats; trailing bytes that do not fill a float are
    // dropped.
    std::vector<float> played(bytes.size() / sizeof(float));
    std::memcpy(played.data(), bytes.data(), played.size() * sizeof(float));
    unlink(path.c_str());
    rmdir(dir);

    // The device plays silence of its own while halted: the rendered blocks start at the first 0.5.
    const size_t block = 2 * static_cast<size_t>(blockFrames);
    const size_t first = static_cast<size_t>(std::find(played.begin(), played.end(), 0.5f) - played.begin());
    ASSERT_LT(first, played.size());
    // Each block spans blockFrames stereo frames. Blocks must alternate between all 0.5 and all
    // 0.0, with no block lost between them.
    for (size_t b = 0; b < 8; ++b) {
        const float expected = b % 2 == 0 ? 0.5f : 0.0f;
        const size_t start = first + b * block;
        ASSERT_LE(start + block, played.size());
        EXPECT_TRUE(std::all_of(played.begin() + static_cast<std::ptrdiff_t>(start),
                                played.begin() + static_cast<std::ptrdiff_t>(start + block),
                                [expected](float v) { return v == expected; }))
            << "block " << b;
    }
}

// The clock that tools drive: the counter reads the frames pulled, the position follows them, and both the
// real counter and the sound device come back when it goes.
TEST(PulledClockTest, CounterAndPositionFollowThePulledFramesAndTheRealOnesComeBack) {
    const std::vector<uint8_t> module = testmod::clickModule({4, 4});
    {
        audio::PulledClock clock(testmod::kRate);
        // While the clock exists it serves as the performance counter, at kRate frames per second
        // and counting frames pulled. A pull before init moves nothing, so the counter is still 0.
        clock.pull(1000); // before the library has an output: nothing to pull
        EXPECT_EQ(kit::sys::queryPerformanceFrequency(), testmod::kRate);
        EXPECT_EQ(kit::sys::queryPerformanceCounter(), 0);
        ASSERT_TRUE(audio::init(testmod::kRate));
        const audio::HMUSIC music = audio::musicLoad(module.data(), static_cast<uint32_t>(module.size()));
        ASSERT_TRUE(audio::channelPlay(music, true));
        // Five rows at speed 6 plus 7 frames gives row index 5. With 4 rows per order, that is
        // order 1, row 1.
        const int frames = 5 * testmod::rowFrames(6) + 7; // into order 1 row 1
        // Two uneven pulls must add up to the same position as one pull.
        clock.pull(frames / 2);
        clock.pull(frames - frames / 2);
        EXPECT_EQ(kit::sys::queryPerformanceCounter(), frames - 1) << "the last frame pulled is being heard";
        const uint64_t position = audio::channelGetPosition(music, audio::POS_MUSIC_ORDER);
        EXPECT_EQ(position & 0xffff, 1u);
        EXPECT_EQ(position >> 16, 1u);
        audio::free();
    }
    EXPECT_NE(kit::sys::queryPerformanceFrequency(), testmod::kRate) << "the real counter is back";
    // With SDL's dummy driver the library opens the device output again, not a pulled one.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // The previous value is copied before setenv, which may invalidate getenv's pointer.
    const std::string previous = driver != nullptr ? driver : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(audio::init(testmod::kRate));
    audio::free();
    if (driver != nullptr)
        setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

} // namespace
