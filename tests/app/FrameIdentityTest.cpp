// Whole frames of the real demo, pixel for pixel, with setup's warm-up and kit's fast paths (the scene copy
// as a blit, the blur limited to around what the glow layer holds) and without either: the logo effect's
// first frames and its later passes, the switch to the hall (a frame that redraws the cube map and one that
// does not), a step of the floor's beat square and later hall frames, at two window sizes. The music is
// pulled on a fixed schedule (a sixtieth of a second per frame around each frame compared, longer steps in
// between) and the clock follows it, so both runs draw the same frames whatever the machine's speed.
// Each run is a process of its own (the effects' statics live as long as the process): this program runs
// itself with "--capture" and compares the files.
#include "app/DemoApp.h"
#include "app/RunDemo.h"
#include "ds/Music.h"
#include "fx/CIntroFX.h"
#include "fx/CLogoFX.h"
#include "kit/audio/PulledClock.h"
#include "kit/gl/gl.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The effects that ran in a frame, read as the other whole-program tests read them.
struct DemoAppProbe {
    static std::list<ds::CEffect*> activeEffects(DemoApp& app) { return app.mEffectList->getActiveEffects(); }
};

namespace {

constexpr int kRate = 44100;

struct Position {
    int order, row;
    int index() const { return order * 64 + row; }
};

// The frames compared, by the first position a frame hears at or after (besides the first three frames and
// the frame after the first hall frame).
const Position kShots[] = {{1, 8}, {4, 13}, {5, 0}, {5, 4}, {9, 2}, {16, 2}};

// A sixtieth of a second per frame for the first frames, from four rows before each shot to it and across
// the switch to the hall (a second is at most nine rows: from order 3 row 48 on, no pull steps over order 4
// row 15 or order 5 row 0); a second per frame through the rest of the opening, two in the hall.
int pullFor(const Position& heard, uint32_t frame) {
    if (frame <= 3 || (heard.order == 3 && heard.row >= 48) || heard.order == 4 || (heard.order == 5 && heard.row <= 4))
        return kRate / 60;
    for (const Position& shot : kShots)
        if (heard.index() >= shot.index() - 4 && heard.index() <= shot.index())
            return kRate / 60;
    return heard.order < 5 ? kRate : 2 * kRate;
}

// Runs the demo and writes each compared frame's position and the window's RGBA pixels to `file`.
int capture(int width, int height, bool warmUp, bool fastPaths, const char* file) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    kit::gl::setFastPaths(fastPaths);
    kit::audio::PulledClock clock(kRate);
    std::ofstream out(file, std::ios::binary);
    size_t nextShot = 0;
    int hallFrames = 0;
    kit::app::LaunchHooks hooks;
    hooks.afterDraw = [&](kit::app::App& app) {
        const Position heard{ds::getOrder(), ds::getRow()};
        bool take = app.getElapsedFrames() <= 3;
        if (heard.order >= 5 && ++hallFrames == 2)
            take = true;
        while (nextShot < std::size(kShots) && heard.index() >= kShots[nextShot].index()) {
            take = true;
            ++nextShot;
        }
        if (take) {
            std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glFinish();
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            std::string effects;
            for (ds::CEffect* effect : DemoAppProbe::activeEffects(static_cast<DemoApp&>(app)))
                effects += dynamic_cast<CIntroFX*>(effect) != nullptr ? " intro" : " logo";
            const std::string header = "frame " + std::to_string(app.getElapsedFrames()) + " order " +
                                       std::to_string(heard.order) + " row " + std::to_string(heard.row) + " effects" +
                                       effects + "\n";
            out << header;
            out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        }
        if (nextShot == std::size(kShots))
            app.quit();
    };
    hooks.afterFrame = [&](kit::app::App& app) {
        clock.pull(pullFor({ds::getOrder(), ds::getRow()}, app.getElapsedFrames()));
    };
    const int code = runDemo(
        [=](kit::app::Settings* settings) {
            settings->setWindowSize(width, height);
            settings->disableFrameRate();
        },
        hooks, warmUp);
    out.close();
    return code != 0 ? code : (nextShot == std::size(kShots) && out ? 0 : 1);
}

// Runs this program's capture in a process of its own.
void runCapture(int width, int height, bool on, const std::string& file) {
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const char* flag = on ? "on" : "off";
        execl("/proc/self/exe", "frame_identity_tests", "--capture", size.c_str(), flag, file.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the capture of " << file << " failed";
}

struct Frame {
    std::string header;
    std::vector<unsigned char> pixels;
};

std::vector<Frame> readFrames(const std::string& file, size_t frameBytes) {
    std::vector<Frame> frames;
    std::ifstream in(file, std::ios::binary);
    Frame f;
    while (std::getline(in, f.header)) {
        f.pixels.resize(frameBytes);
        if (!in.read(reinterpret_cast<char*>(f.pixels.data()), static_cast<std::streamsize>(frameBytes)))
            break;
        frames.push_back(f);
    }
    return frames;
}

struct Size {
    int width, height;
};

void PrintTo(const Size& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}

class FrameIdentity : public ::testing::TestWithParam<Size> {};

TEST_P(FrameIdentity, WarmUpAndFastPathsDrawTheSamePixels) {
    const Size size = GetParam();
    const std::string prefix = ::testing::TempDir() + "frames_" + std::to_string(size.width) + "x" +
                               std::to_string(size.height) + "_" + std::to_string(getpid());
    runCapture(size.width, size.height, false, prefix + "_plain");
    runCapture(size.width, size.height, true, prefix + "_warm_fast");
    const size_t bytes = static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4;
    const std::vector<Frame> plain = readFrames(prefix + "_plain", bytes);
    const std::vector<Frame> fast = readFrames(prefix + "_warm_fast", bytes);
    std::remove((prefix + "_plain").c_str());
    std::remove((prefix + "_warm_fast").c_str());
    // Frames 1 to 3, a frame for each shot, the second hall frame.
    ASSERT_EQ(plain.size(), 3 + std::size(kShots) + 1);
    ASSERT_EQ(fast.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(plain[i].header);
        EXPECT_EQ(fast[i].header, plain[i].header) << "the runs drew different frames";
        // The opening's frames run the logo effect alone, the hall's the intro effect alone.
        const int order = std::atoi(plain[i].header.c_str() + plain[i].header.find("order ") + 6);
        const std::string alone = order >= 5 ? " effects intro" : " effects logo";
        EXPECT_TRUE(plain[i].header.size() >= alone.size() &&
                    plain[i].header.compare(plain[i].header.size() - alone.size(), alone.size(), alone) == 0)
            << "not the effect the frame's position plays";
        size_t differing = 0;
        for (size_t p = 0; p < bytes; p += 4)
            differing += std::memcmp(&plain[i].pixels[p], &fast[i].pixels[p], 4) != 0;
        EXPECT_EQ(differing, 0u) << "pixels differ";
    }
}

INSTANTIATE_TEST_SUITE_P(TwoWindowSizes, FrameIdentity, ::testing::Values(Size{1280, 720}, Size{642, 362}),
                         [](const ::testing::TestParamInfo<Size>& param) {
                             return std::to_string(param.param.width) + "x" + std::to_string(param.param.height);
                         });

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--capture") == 0) {
        int width = 0, height = 0;
        if (std::sscanf(argv[2], "%dx%d", &width, &height) != 2)
            return 2;
        const bool on = std::strcmp(argv[3], "on") == 0;
        return capture(width, height, on, on, argv[4]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
