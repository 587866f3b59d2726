// The demo's error boxes as a viewer meets them: the whole program (the headless entry, drawing
// through SDL's X11 driver on Xvfb) with an audio driver that cannot open, so the music cannot
// start. The first box appears with its words on standard error, the program waits until a key
// closes it, then the second box, then an orderly end with exit code 0. Under a window manager
// (openbox) with the demo's window full screen and kept above all others, each box opens above
// that window, where the viewer sees it, and has the keyboard.
#include "tests/support/WindowManager.h"
#include "tests/support/XTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kFirst = "Error: Can't init BASS!\n";
const char* const kSecond = "Error: Can't init demo system!\n";

// The demo in a child process whose standard error goes to a file the test reads as it grows.
class DemoProcess {
public:
    // The headless entry's settings: windowed, or full screen when `fullScreen` is set.
    DemoProcess(const std::string& errPath, bool fullScreen) : mErrPath(errPath) {
        mPid = fork();
        if (mPid == 0) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int out = open("/dev/null", O_WRONLY);
            dup2(err, STDERR_FILENO);
            dup2(out, STDOUT_FILENO);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            execl(DEMO_HEADLESS, DEMO_HEADLESS, "1", fullScreen ? "fullscreen" : "windowed",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~DemoProcess() {
        if (!mEnded) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    DemoProcess(const DemoProcess&) = delete;
    DemoProcess& operator=(const DemoProcess&) = delete;

    int pid() const { return mPid; }

    std::string err() const {
        std::ifstream file(mErrPath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    bool running() {
        if (!mEnded && waitpid(mPid, &mStatus, WNOHANG) == mPid) {
            mEnded = true;
        }
        return !mEnded;
    }

    // The exit code once it has ended, else (still running after xtools::kPatienceMs) -1.
    int waitForExit() {
        xtools::waitFor([this] { return !running(); });
        return mEnded && WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1;
    }

private:
    std::string mErrPath;
    pid_t mPid = -1;
    int mStatus = 0;
    bool mEnded = false;
};

// Each test's demo writes its standard error into a folder of its own.
class ErrorBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-x";
        ASSERT_NE(mkdtemp(mDir), nullptr);
        mErrPath = std::string(mDir) + "/stderr";
    }
    void TearDown() override {
        unlink(mErrPath.c_str());
        rmdir(mDir);
    }

    char mDir[32] = "/tmp/error-boxes-XXXXXX";
    std::string mErrPath;
};

TEST_F(ErrorBoxes, AFailedMusicStartShowsTwoBoxesInTurnAndWaitsForEach) {
    {
        DemoProcess demo(mErrPath, false);

        const std::string first = xtools::waitForWindow("Error", demo.pid());
        ASSERT_NE(first, "") << "no box appeared; standard error:\n" << demo.err();
        EXPECT_EQ(demo.err(), kFirst);

        // Nobody answers: the program waits with its box on the display.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_TRUE(demo.running());
        EXPECT_EQ(xtools::findWindows("Error", demo.pid()), std::vector<std::string>{first});
        EXPECT_EQ(demo.err(), kFirst);

        ASSERT_TRUE(xtools::pressKeysOn(first, {"Return"}));
        ASSERT_TRUE(xtools::waitFor([&] { return demo.err() == std::string(kFirst) + kSecond; })) << demo.err();
        const std::string second = xtools::waitForWindow("Error", demo.pid());
        ASSERT_NE(second, "") << "the second box did not appear";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(demo.running());

        ASSERT_TRUE(xtools::pressKeysOn(second, {"Escape"}));
        EXPECT_EQ(demo.waitForExit(), 0);
        EXPECT_EQ(demo.err(), std::string(kFirst) + kSecond);
    }
}

// What the viewer meets of an open box over the demo's window.
struct Sight {
    bool above = false; // higher than the demo's window in the window manager's stacking order
    bool keyboard = false;
    double light = 0.0; // share of the screen's pixels where the box is in its light background
    double dark = 0.0;  // share of them near black, as the demo's window is before its first frame
    bool shown() const { return above && keyboard && light > 0.5 && dark < 0.2; }
};

Sight sightOf(const std::string& box, const std::string& demoWindow) {
    Sight s;
    const std::vector<std::string> stacking = xtools::stackingOrder();
    const auto boxAt = std::find(stacking.begin(), stacking.end(), box);
    const auto demoAt = std::find(stacking.begin(), stacking.end(), demoWindow);
    s.above = boxAt != stacking.end() && demoAt != stacking.end() && boxAt > demoAt;
    s.keyboard = xtools::hasKeyboard(box);
    const std::vector<unsigned> pixels = xtools::screenOver(box);
    int light = 0, dark = 0;
    for (unsigned p : pixels) {
        const unsigned r = p >> 16, g = (p >> 8) & 0xff, b = p & 0xff;
        light += r > 200 && g > 200 && b > 200 ? 1 : 0;
        dark += r < 40 && g < 40 && b < 40 ? 1 : 0;
    }
    if (!pixels.empty()) {
        s.light = static_cast<double>(light) / static_cast<double>(pixels.size());
        s.dark = static_cast<double>(dark) / static_cast<double>(pixels.size());
    }
    return s;
}

// Waits until the window manager has settled the box over the demo's window and checks what the
// viewer meets then.
void expectShownAbove(const std::string& box, const std::string& demoWindow) {
    Sight s;
    xtools::waitFor([&] {
        s = sightOf(box, demoWindow);
        return s.shown();
    });
    EXPECT_TRUE(s.above) << "the box is below the demo's window in the window manager's stacking order";
    EXPECT_TRUE(s.keyboard) << "the box does not have the keyboard";
    EXPECT_GT(s.light, 0.5) << "the screen where the box is does not show the box (light share " << s.light << ")";
    EXPECT_LT(s.dark, 0.2) << "the screen where the box is shows the demo's black window (black share " << s.dark
                           << ")";
}

TEST_F(ErrorBoxes, UnderAWindowManagerEachBoxOpensAboveTheFullScreenDemoWindowWithTheKeyboard) {
    xtools::WindowManager manager;
    ASSERT_TRUE(manager.waitUntilManaging()) << "openbox did not start";
    DemoProcess demo(mErrPath, true);

    const std::string first = xtools::waitForWindow("Error", demo.pid());
    ASSERT_NE(first, "") << "no box appeared; standard error:\n" << demo.err();
    const std::vector<std::string> demoWindows = xtools::findWindows("DemoApp", demo.pid());
    ASSERT_EQ(demoWindows.size(), 1u);
    const std::string demoWindow = demoWindows.front();
    EXPECT_TRUE(xtools::hasWindowState(demoWindow, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_TRUE(xtools::hasWindowState(demoWindow, "_NET_WM_STATE_ABOVE"));
    expectShownAbove(first, demoWindow);
    EXPECT_TRUE(demo.running());
    EXPECT_EQ(demo.err(), kFirst);

    // Keys reach the box without anyone giving it the keyboard.
    ASSERT_TRUE(xtools::pressKeys({"Return"}));
    ASSERT_TRUE(xtools::waitFor([&] { return demo.err() == std::string(kFirst) + kSecond; })) << demo.err();
    const std::string second = xtools::waitForWindow("Error", demo.pid());
    ASSERT_NE(second, "") << "the second box did not appear";
    expectShownAbove(second, demoWindow);
    EXPECT_TRUE(demo.running());

    ASSERT_TRUE(xtools::pressKeys({"Escape"}));
    EXPECT_EQ(demo.waitForExit(), 0);
    EXPECT_EQ(demo.err(), std::string(kFirst) + kSecond);
}

} // namespace
