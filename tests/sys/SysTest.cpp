// kit::sys: the run-time rand replica (the known first values of the generator started at 1,
// one state per thread), the message box's words on standard error and to a test handler, and the
// bits per pixel that a desktop format reads as; the data folder the program reads.
#include "kit/sys/DataFolder.h"
#include "kit/sys/DisplayModes.h"
#include "kit/sys/MessageBox.h"
#include "kit/sys/Rand.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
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

// Which data folder the program reads, for each place it can be started from: the checkout (itself, or a
// folder of it that holds a data folder of its own), a folder elsewhere with or without a data folder of
// its own, with or without an installed share folder.
TEST(DataFolder, TheCheckoutAnywhereInsideItElseTheWorkingDirectoryElseTheDataNextToTheProgram) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("data-folder-" + std::to_string(::getpid()));
    const fs::path checkout = root / "checkout", installed = root / "prefix/share/torvik";
    const fs::path elsewhere = root / "elsewhere", broken = root / "broken", bare = root / "prefix/lib";
    for (const fs::path& data : {checkout / "data", checkout / "tests/data", installed / "data", broken / "data"}) {
        fs::create_directories(data);
    }
    fs::create_directories(elsewhere);
    fs::create_directories(bare);
    const struct {
        const char* name;
        fs::path workingDir;
        std::vector<std::string> fallbacks;
        std::string expected;
    } cases[] = {
        {"the checkout itself", checkout, {installed, checkout}, ""},
        {"a folder of the checkout with a data folder of its own", checkout / "tests", {installed}, checkout},
        {"a folder of the checkout without one", checkout / "tests/data", {installed}, checkout},
        {"a folder elsewhere whose data folder is broken or empty", broken, {installed, checkout}, ""},
        {"elsewhere, installed", elsewhere, {installed, checkout}, installed},
        {"elsewhere, from the build tree", elsewhere, {bare, checkout}, checkout},
        {"elsewhere, no data anywhere", elsewhere, {bare}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::sys::chooseDataBase(c.workingDir, checkout, c.fallbacks), c.expected) << c.name;
    }
    fs::remove_all(root);
}
