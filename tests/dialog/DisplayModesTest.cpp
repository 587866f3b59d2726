// kit::sys display modes: the list handed in by a test, and SDL's list on the Xvfb server the
// test runs under (one 1280 x 1024 mode at 0 Hz, of a 24-bit depth stored in 32 bits, or of a
// 30-bit depth that SDL does not know; both read as 32 bits).
#include "kit/sys/DisplayModes.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using kit::sys::DisplayMode;

DisplayMode make(uint32_t width, uint32_t height, uint32_t bits, uint32_t rate) {
    DisplayMode mode;
    mode.width = width;
    mode.height = height;
    mode.bitsPerPixel = bits;
    mode.refreshRate = rate;
    return mode;
}

class DisplayModesTest : public ::testing::Test {
protected:
    void TearDown() override { kit::sys::setDisplayModeSource(std::nullopt); }
};

TEST_F(DisplayModesTest, HandedInListIsReadInOrderAndEndsWithFalse) {
    kit::sys::setDisplayModeSource(
        kit::sys::DisplayModeSource{{make(1920, 1080, 32, 60), make(1024, 768, 16, 75)}, {1920, 1080}});
    DisplayMode mode;
    ASSERT_TRUE(kit::sys::enumDisplaySettings(0, &mode));
    EXPECT_EQ(mode.width, 1920u);
    EXPECT_EQ(mode.refreshRate, 60u);
    ASSERT_TRUE(kit::sys::enumDisplaySettings(1, &mode));
    EXPECT_EQ(mode.height, 768u);
    EXPECT_EQ(mode.bitsPerPixel, 16u);
    EXPECT_FALSE(kit::sys::enumDisplaySettings(2, &mode));
    EXPECT_FALSE(kit::sys::enumDisplaySettings(-1, &mode));
    EXPECT_EQ(kit::sys::getDesktopSize(), glm::ivec2(1920, 1080));
}

TEST_F(DisplayModesTest, XvfbScreenReadsAs32BitsAtZeroHz) {
    DisplayMode mode;
    ASSERT_TRUE(kit::sys::enumDisplaySettings(0, &mode));
    EXPECT_EQ(mode.width, 1280u);
    EXPECT_EQ(mode.height, 1024u);
    EXPECT_EQ(mode.bitsPerPixel, 32u);
    EXPECT_EQ(mode.refreshRate, 0u);
    EXPECT_FALSE(kit::sys::enumDisplaySettings(1, &mode));
    EXPECT_EQ(kit::sys::getDesktopSize(), glm::ivec2(1280, 1024));
}

TEST_F(DisplayModesTest, StartsAndStopsSdlVideoOnlyWhenItWasNotRunning) {
    DisplayMode mode;
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    ASSERT_TRUE(kit::sys::enumDisplaySettings(0, &mode));
    kit::sys::getDesktopSize();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the query left SDL video running";

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_TRUE(kit::sys::enumDisplaySettings(0, &mode));
    EXPECT_EQ(kit::sys::getDesktopSize(), glm::ivec2(1280, 1024));
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the query stopped SDL video that the caller had started";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
