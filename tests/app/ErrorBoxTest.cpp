// The demo's error boxes as a viewer meets them: the whole program (the headless entry, drawing
// through SDL's X11 driver on Xvfb) with an audio driver that cannot open, so the music cannot
// start. The first box appears with its words on standard error, the program waits until a key
// closes it, then the second box, then an orderly end with exit code 0.
#include "tests/support/XTools.h"

#include <gtest/gtest.h>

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
    explicit DemoProcess(const std::string& errPath) : mErrPath(errPath) {
        mPid = fork();
        if (mPid == 0) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int out = open("/dev/null", O_WRONLY);
            dup2(err, STDERR_FILENO);
            dup2(out, STDOUT_FILENO);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
            execl(DEMO_HEADLESS, DEMO_HEADLESS, "1", static_cast<char*>(nullptr));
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

    // The exit code once it has ended within timeoutMs, else -1.
    int waitForExit(int timeoutMs) {
        xtools::waitFor([this] { return !running(); }, timeoutMs);
        return mEnded && WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1;
    }

private:
    std::string mErrPath;
    pid_t mPid = -1;
    int mStatus = 0;
    bool mEnded = false;
};

TEST(ErrorBoxes, AFailedMusicStartShowsTwoBoxesInTurnAndWaitsForEach) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under tests/support/with-x";
    char dir[] = "/tmp/error-boxes-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string errPath = std::string(dir) + "/stderr";
    {
        DemoProcess demo(errPath);

        const std::string first = xtools::waitForWindow("Error", 30000, demo.pid());
        ASSERT_NE(first, "") << "no box appeared; standard error:\n" << demo.err();
        EXPECT_EQ(demo.err(), kFirst);

        // Nobody answers: the program waits with its box on the display.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_TRUE(demo.running());
        EXPECT_EQ(xtools::findWindows("Error", demo.pid()), std::vector<std::string>{first});
        EXPECT_EQ(demo.err(), kFirst);

        ASSERT_TRUE(xtools::pressKeysOn(first, {"Return"}));
        ASSERT_TRUE(xtools::waitFor([&] { return demo.err() == std::string(kFirst) + kSecond; }, 10000)) << demo.err();
        const std::string second = xtools::waitForWindow("Error", 10000, demo.pid());
        ASSERT_NE(second, "") << "the second box did not appear";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(demo.running());

        ASSERT_TRUE(xtools::pressKeysOn(second, {"Escape"}));
        EXPECT_EQ(demo.waitForExit(10000), 0);
        EXPECT_EQ(demo.err(), std::string(kFirst) + kSecond);
    }
    unlink(errPath.c_str());
    rmdir(dir);
}

} // namespace
