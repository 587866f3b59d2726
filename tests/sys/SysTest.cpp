// kit::sys: the run-time rand replica (the known first values of the generator started at 1,
// one state per thread) and the message box's words on standard error and to a test handler.
#include "kit/sys/MessageBox.h"
#include "kit/sys/Rand.h"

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
    kit::sys::setMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned flags) {
        seen.push_back(caption + "|" + text + "|" + std::to_string(flags));
    });
    testing::internal::CaptureStderr();
    kit::sys::messageBox("Can't init demo system!", "Error", kit::sys::MB_ICONERROR);
    const std::string err = testing::internal::GetCapturedStderr();
    kit::sys::setMessageBoxHandler(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"Error|Can't init demo system!|16"});
    EXPECT_EQ(err, "Error: Can't init demo system!\n");
}

} // namespace
