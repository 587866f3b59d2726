// The demo's error boxes, termination signals and a lost window as a viewer meets them: the whole
// program (the headless entry, drawing through SDL's X11 driver on Xvfb). With an audio driver that
// cannot open, the music cannot start: the first box appears with its words on standard error, the
// program waits until a key closes it, then the second box, then an orderly end with exit code 0. Under
// a window manager (openbox) with the demo's window full screen and kept above all others, each box
// opens above that window, where the viewer sees it, and has the keyboard; without one each box takes
// the keyboard itself. A failure that ends the program shows its box after the window has gone.
// SIGTERM and SIGINT, and another program destroying the window, end the program in order.
#include "tests/support/WindowManager.h"
#include "tests/support/XTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const kFirst = "Error: Can't init BASS!\n";
const char* const kSecond = "Error: Can't init demo system!\n";

// How the demo is started: the window, the audio driver (one that cannot open fails the music), the
// environment and the working directory (the test's own, which holds data/, when empty).
struct Launch {
    bool fullScreen = false;
    std::string audioDriver = "no-such-driver";
    std::vector<std::pair<std::string, std::string>> env = {};
    std::string workDir = "";
};

// The demo in a child process whose standard error goes to a file the test reads as it grows.
class DemoProcess {
public:
    // The headless entry's settings: windowed, or full screen when `fullScreen` is set. The entry's Esc
    // comes long after any test has ended it.
    DemoProcess(const std::string& errPath, const Launch& launch) : mErrPath(errPath) {
        mPid = fork();
        if (mPid == 0) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int out = open("/dev/null", O_WRONLY);
            dup2(err, STDERR_FILENO);
            dup2(out, STDOUT_FILENO);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", launch.audioDriver.c_str(), 1);
            for (const auto& [name, value] : launch.env) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            if (!launch.workDir.empty() && chdir(launch.workDir.c_str()) != 0) {
                _exit(126);
            }
            execl(DEMO_HEADLESS, DEMO_HEADLESS, "600", launch.fullScreen ? "fullscreen" : "windowed",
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
        DemoProcess demo(mErrPath, Launch{});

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
    DemoProcess demo(mErrPath, Launch{true});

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

// A folder whose data/ holds links to every data file but one, for a demo started there.
class DataWithout {
public:
    DataWithout(const std::string& parent, const std::string& missing) : mDir(parent + "/run") {
        namespace fs = std::filesystem;
        fs::create_directories(mDir + "/data");
        for (const auto& entry : fs::directory_iterator(fs::current_path() / "data")) {
            if (entry.path().filename() != missing) {
                fs::create_symlink(entry.path(), mDir + "/data/" + entry.path().filename().string());
            }
        }
    }
    ~DataWithout() { std::filesystem::remove_all(mDir); }
    DataWithout(const DataWithout&) = delete;
    DataWithout& operator=(const DataWithout&) = delete;
    const std::string& dir() const { return mDir; }

private:
    std::string mDir;
};

// No window manager gives a box the keyboard: each box takes it when it opens, also over the full-screen
// demo window, so keys pressed by a viewer who never clicked the box reach it.
TEST_F(ErrorBoxes, WithoutAWindowManagerEachBoxTakesTheKeyboardOverTheFullScreenDemoWindow) {
    DemoProcess demo(mErrPath, Launch{true});
    const std::string first = xtools::waitForWindow("Error", demo.pid());
    ASSERT_NE(first, "") << "no box appeared; standard error:\n" << demo.err();
    ASSERT_TRUE(xtools::waitFor([&] { return xtools::hasKeyboard(first); })) << "the box has no keyboard";
    ASSERT_TRUE(xtools::pressKeys({"Return"}));
    ASSERT_TRUE(xtools::waitFor([&] { return demo.err() == std::string(kFirst) + kSecond; })) << demo.err();
    const std::string second = xtools::waitForWindow("Error", demo.pid());
    ASSERT_NE(second, "") << "the second box did not appear";
    ASSERT_TRUE(xtools::waitFor([&] { return xtools::hasKeyboard(second); })) << "the box has no keyboard";
    ASSERT_TRUE(xtools::pressKeys({"Escape"}));
    EXPECT_EQ(demo.waitForExit(), 0);
}

// A failure that ends the program (a data file, the OpenGL context) is shown in the error box once the
// demo's window has gone, in the words standard error gets; OK ends the program with exit code 1.
TEST_F(ErrorBoxes, AFailureThatEndsTheProgramIsShownInTheBoxAfterTheWindowHasGone) {
    DataWithout withoutHex(mDir, "hex.png");
    struct Case {
        const char* name;
        Launch launch;
        std::string words;
    };
    const Case cases[] = {
        {"a missing data file", Launch{true, "dummy", {}, withoutHex.dir()},
         "Error: cannot open file \"data/hex.png\": No such file or directory\n"},
        // Mesa then offers nothing newer than OpenGL 3.1.
        {"no OpenGL 3.2 core context", Launch{false, "dummy", {{"MESA_GL_VERSION_OVERRIDE", "3.1"}}},
         "Error: cannot create an OpenGL 3.2 core context: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoProcess demo(mErrPath, c.launch);
        const std::string box = xtools::waitForWindow("Error", demo.pid());
        ASSERT_NE(box, "") << "no box appeared; standard error:\n" << demo.err();
        EXPECT_EQ(xtools::findWindows("DemoApp", demo.pid()), std::vector<std::string>{});
        const std::string err = demo.err();
        EXPECT_EQ(err.rfind(c.words, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        ASSERT_TRUE(xtools::waitFor([&] { return xtools::hasKeyboard(box); })) << "the box has no keyboard";
        ASSERT_TRUE(xtools::pressKeys({"Return"}));
        EXPECT_EQ(demo.waitForExit(), 1);
    }
}

// True once the demo's window shows a picture: the opening part's noise, no longer the black of a window
// before its first frame.
bool showsAPicture(const std::string& window) {
    const std::vector<unsigned> pixels = xtools::screenOver(window);
    return std::count_if(pixels.begin(), pixels.end(), [](unsigned p) { return (p & 0xff) > 40; }) >
           static_cast<long>(pixels.size() / 2);
}

// SIGTERM and SIGINT end the program promptly and in order whatever it is doing: a box of setup's open
// (the second box is not shown, setup runs on, no frame runs, cleanup), setup itself, frames playing, or
// the box of a failure (which keeps its exit code 1). Otherwise 128 + the signal's number.
TEST_F(ErrorBoxes, TerminationSignalsEndTheProgramInOrderAtAnyStage) {
    DataWithout withoutHex(mDir, "hex.png");
    struct Stage {
        const char* name;
        Launch launch;
        std::function<bool(DemoProcess&)> reached;
        bool failed; // ends with exit code 1 whatever the signal
    };
    const Stage stages[] = {
        {"a box of setup", Launch{true},
         [](DemoProcess& demo) { return !xtools::waitForWindow("Error", demo.pid()).empty(); }, false},
        {"setup", Launch{false, "dummy"},
         [](DemoProcess& demo) { return !xtools::waitForWindow("DemoApp", demo.pid()).empty(); }, false},
        {"playing", Launch{false, "dummy"},
         [](DemoProcess& demo) {
             const std::string window = xtools::waitForWindow("DemoApp", demo.pid());
             return !window.empty() && xtools::waitFor([&] { return showsAPicture(window); });
         },
         false},
        {"the box of a failure", Launch{false, "dummy", {}, withoutHex.dir()},
         [](DemoProcess& demo) { return !xtools::waitForWindow("Error", demo.pid()).empty(); }, true},
    };
    for (const int signal : {SIGTERM, SIGINT}) {
        for (const Stage& stage : stages) {
            SCOPED_TRACE(std::string(stage.name) + (signal == SIGTERM ? ", SIGTERM" : ", SIGINT"));
            DemoProcess demo(mErrPath, stage.launch);
            ASSERT_TRUE(stage.reached(demo)) << "the stage was not reached; standard error:\n" << demo.err();
            ASSERT_EQ(kill(demo.pid(), signal), 0);
            EXPECT_EQ(demo.waitForExit(), stage.failed ? 1 : 128 + signal) << demo.err();
            EXPECT_EQ(xtools::findWindows("Error", demo.pid()), std::vector<std::string>{});
        }
    }
}

// Another program destroys the demo's window while it plays, windowed or full screen: the frame loop ends,
// cleanup runs and the program ends with exit code 0, as after Esc; a signal then finds nothing hanging.
TEST_F(ErrorBoxes, AWindowDestroyedByAnotherProgramEndsTheProgramInOrder) {
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
        DemoProcess demo(mErrPath, Launch{fullScreen, "dummy"});
        const std::string window = xtools::waitForWindow("DemoApp", demo.pid());
        ASSERT_NE(window, "") << "no window appeared; standard error:\n" << demo.err();
        ASSERT_TRUE(xtools::waitFor([&] { return showsAPicture(window); })) << "nothing was drawn";
        xtools::destroyWindow(window);
        EXPECT_EQ(demo.waitForExit(), 0) << demo.err();
    }
}

} // namespace
