// kit::sys: the run-time rand replica (the known first values of the generator started at 1,
// one state per thread), the message box's words on standard error and to a test handler, and the
// bits per pixel that a desktop format reads as.
#include "kit/sys/DisplayModes.h"
#include "kit/sys/MessageBox.h"
#include "kit/sys/Rand.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int> firstValues(int n) {
    std::vector<int> values;
    for (int i = 0; i < n; ++i) {
        values.push_back(kit::sys::rand());
    }
    return values;
}

const std::vector<int> kFromOne{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(Rand, StartsAtOneAndGivesTheKnownSequence) {
    // A fresh thread has a fresh state, starting at 1 as the run-time library's does.
    std::vector<int> values;
    std::thread([&] { values = firstValues(10); }).join();
    EXPECT_EQ(values, kFromOne);
}

TEST(Rand, EachThreadKeepsItsOwnState) {
    std::vector<int> a, b;
    std::thread([&] {
        a = firstValues(3);
        std::thread([&] { b = firstValues(3); }).join();
        const std::vector<int> rest = firstValues(2);
        a.insert(a.end(), rest.begin(), rest.end());
    }).join();
    EXPECT_EQ(a, std::vector<int>(kFromOne.begin(), kFromOne.begin() + 5));
    EXPECT_EQ(b, std::vector<int>(kFromOne.begin(), kFromOne.begin() + 3));
}

TEST(Rand, ValuesStayWithinFifteenBits) {
    kit::sys::setRandState(0xffffffffu);
    for (int i = 0; i < 100000; ++i) {
        const int v = kit::sys::rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST(MessageBox, TextAndCaptionGoToStandardErrorAndTheHandler) {
    std::vector<std::string> seen;
    kit::sys::setMessageBoxHandler(
        [&](const std::string& text, const std::string& caption, kit::sys::BoxStacking stacking) {
            seen.push_back(caption + "|" + text + "|" +
                           (stacking == kit::sys::BoxStacking::KeptAbove ? "above" : "ordinary"));
        });
    testing::internal::CaptureStderr();
    kit::sys::messageBox("Can't init demo system!", "Error");
    const std::string err = testing::internal::GetCapturedStderr();
    kit::sys::setMessageBoxHandler(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"Error|Can't init demo system!|ordinary"});
    EXPECT_EQ(err, "Error: Can't init demo system!\n");
}

TEST(DisplayModeBits, DesktopFormatsReadAsWindowsReportsThem) {
    const struct {
        uint32_t format;
        uint32_t bits;
    } cases[] = {
        // 24-bit depth stored in 32 bits, with and without alpha
        {SDL_PIXELFORMAT_RGB888, 32},
        {SDL_PIXELFORMAT_ARGB8888, 32},
        // 10 bits per channel, and what SDL makes of a depth-30 X screen
        {SDL_PIXELFORMAT_ARGB2101010, 32},
        {SDL_PIXELFORMAT_UNKNOWN, 32},
        // three bytes packed, and smaller
        {SDL_PIXELFORMAT_RGB24, 24},
        {SDL_PIXELFORMAT_RGB565, 16},
        {SDL_PIXELFORMAT_RGB332, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::sys::bitsPerPixelOf(c.format), c.bits) << SDL_GetPixelFormatName(c.format);
    }
}

} // namespace
