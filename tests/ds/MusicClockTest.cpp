// The music clock: order and row of the row being heard, frame deltas and play time from the
// counter (calibrated, second read per tick), pause and resume, init failures and shutdown.
#include "tests/ds/ClockFixture.h"

namespace {

using MusicClock = ClockFixture;

TEST_F(MusicClock, ReportsTheOrderAndRowBeingHeard) {
    ASSERT_TRUE(startSong());
    const struct { int order, row; } cases[] = {{0, 0}, {0, 3}, {1, 2}, {4, 15}, {5, 0}, {5, 3}};
    for (const auto& c : cases) {
        hear(frameOf(c.order, c.row));
        ds::musicUpdate();
        EXPECT_EQ(ds::getOrder(), c.order);
        EXPECT_EQ(ds::getRow(), c.row);
    }
}

TEST_F(MusicClock, FirstDeltaCoversTheRestOfSetupAndDeltasAreExact) {
    EXPECT_EQ(ds::getDeltaTime(), 0.0);
    EXPECT_EQ(ds::getTime(), 0.0);
    ASSERT_TRUE(startSong());
    advanceSeconds(0.75); // effects' init after the music started, and the wait for the first frame
    ds::musicUpdate();
    EXPECT_DOUBLE_EQ(ds::getDeltaTime(), 0.75);
    EXPECT_DOUBLE_EQ(ds::getTime(), 0.75);
    // Each read costs kReadCost counts: the calibration takes one off, the second read in tick
    // leaves out the other, so deltas are exactly the time the test let pass.
    advanceSeconds(0.02);
    ds::musicUpdate();
    EXPECT_DOUBLE_EQ(ds::getDeltaTime(), 0.02);
    EXPECT_DOUBLE_EQ(ds::getTime(), 0.77);
}

TEST_F(MusicClock, PauseLeavesThePausedTimeOutAndTheMusicWhereItStood) {
    ASSERT_TRUE(startSong());
    hear(frameOf(1, 1));
    advanceSeconds(0.5);
    ds::musicUpdate();
    ds::musicPause(true);
    EXPECT_TRUE(ds::gPaused);
    hear(frameOf(3, 0)); // the output hands out silence and the song stands still
    advanceSeconds(5.0);
    ds::musicUpdate();
    EXPECT_DOUBLE_EQ(ds::getTime(), 0.5) << "the clock moved while paused";
    EXPECT_EQ(ds::getOrder(), 1);
    EXPECT_EQ(ds::getRow(), 1);

    ds::musicPause(false);
    EXPECT_FALSE(ds::gPaused);
    advanceSeconds(0.1);
    ds::musicUpdate();
    EXPECT_DOUBLE_EQ(ds::getDeltaTime(), 0.1);
    EXPECT_DOUBLE_EQ(ds::getTime(), 0.6);
    EXPECT_EQ(ds::getOrder(), 1) << "the music did not continue where it stopped";
    EXPECT_EQ(ds::getRow(), 1);
}

TEST_F(MusicClock, TheTwoPositionReadsCanStraddleARowChange) {
    ASSERT_TRUE(startSong());
    hear(frameOf(5, 0));
    mOutput->heardScript = {frameOf(5, 0) - 1, frameOf(5, 0)}; // the row changes between the reads
    ds::musicUpdate();
    EXPECT_EQ(ds::getOrder(), 4);
    EXPECT_EQ(ds::getRow(), 0);
}

TEST_F(MusicClock, APositionWithAllBitsSetDecodesAs65535) {
    EXPECT_EQ(ds::positionOrder(~uint64_t(0)), 65535);
    EXPECT_EQ(ds::positionRow(~uint64_t(0)), 65535);
    EXPECT_EQ(ds::positionOrder(0x0003'0021), 0x21);
    EXPECT_EQ(ds::positionRow(0x0003'0021), 3);
}

struct InitFailure {
    const char* name;
    bool noOutput, badModule, failStart;
    const char* message;
    bool libraryStays, musicLoaded, timerCreated;
};

TEST_F(MusicClock, EachInitFailureShowsItsMessageAndShutdownStillWorks) {
    const InitFailure cases[] = {
        {"no output", true, false, false, "Error: Can't init BASS!", false, false, false},
        {"unreadable module", false, true, false, "Error: Can't load music!", true, false, false},
        {"playback cannot start", false, false, true, "Error: Can't start music replay!", true, true, true},
    };
    for (const InitFailure& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mBoxes.clear();
        mFailStart = c.failStart;
        if (c.noOutput) {
            kit::audio::setOutputFactory([] { return std::unique_ptr<kit::audio::AudioOutput>(); });
        }
        const std::vector<uint8_t> garbage(512, 0x11);
        const bool ok =
            c.badModule ? ds::musicInit(garbage.data(), static_cast<uint32_t>(garbage.size())) : startSong();
        EXPECT_FALSE(ok);
        EXPECT_EQ(mBoxes, std::vector<std::string>{c.message});
        EXPECT_EQ(kit::audio::stop(), c.libraryStays) << "library state after the failure";
        EXPECT_EQ(ds::gMusic != 0, c.musicLoaded);
        EXPECT_EQ(ds::gTimer != nullptr, c.timerCreated);
        EXPECT_EQ(ds::getOrder(), 0);
        EXPECT_EQ(ds::getTime(), 0.0);

        ds::musicShutdown();
        EXPECT_EQ(ds::gTimer, nullptr);
        EXPECT_FALSE(kit::audio::stop()) << "the library was not freed";
    }
}

TEST_F(MusicClock, PauseBeforeAnyTimerOnlyStoresTheFlag) {
    ds::musicPause(true);
    EXPECT_TRUE(ds::gPaused);
    ds::musicPause(false);
    EXPECT_FALSE(ds::gPaused);
    EXPECT_EQ(ds::gTimer, nullptr);
}

} // namespace
