// The logo effect inside the running demo (DemoApp in kit's shell, the music pulled by the test): it
// draws from the first frame, with program point size on, until order 4 row 15 switches it off; paused
// frames advance no fade and no flight while the frame count runs on.
#include "tests/logo_fx/LogoHarness.h"

#include "app/DemoApp.h"
#include "app/RunDemo.h"
#include "ds/Music.h"
#include "kit/audio/Audio.h"
#include "kit/sys/Counter.h"
#include "tests/modules/TestModules.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace {

class OpeningPartTest : public LogoTest {
protected:
    void SetUp() override {
        LogoTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        kit::audio::setOutputFactory([this] {
            auto output = std::make_unique<testmod::ScriptedOutput>();
            mOutput = output.get();
            return output;
        });
    }
    void TearDown() override {
        kit::audio::setOutputFactory(nullptr);
        LogoTest::TearDown();
    }

    int run(const kit::app::LaunchHooks& hooks) {
        return runDemo(
            [](kit::app::Settings* settings) {
                settings->setWindowSize(160, 120);
                settings->disableFrameRate();
            },
            hooks);
    }

    testmod::ScriptedOutput* mOutput = nullptr;
};

TEST_F(OpeningPartTest, DrawsFromTheFirstFrameUntilOrderFourRowFifteen) {
    // Before frame n the music is pulled to positions[n - 1]; the window is cleared green before each draw,
    // so green left at the centre means the effect drew nothing.
    const glm::ivec2 positions[] = {{0, 0}, {2, 0}, {4, 14}, {4, 15}};
    std::vector<bool> drew;
    bool pointSize = false;
    kit::app::LaunchHooks hooks;
    hooks.beforeDraw = [](kit::app::App&) { kit::gl::clear(kit::ColorA(0, 1, 0, 1)); };
    hooks.afterDraw = [&](kit::app::App& app) {
        const glm::u8vec4 centre = readWindow().at(80, 60);
        drew.push_back(centre.g < centre.r + 20);
        pointSize = pointSize || glIsEnabled(GL_PROGRAM_POINT_SIZE);
        if (drew.size() == std::size(positions)) {
            app.quit();
        }
    };
    hooks.afterFrame = [&](kit::app::App&) {
        if (drew.size() < std::size(positions)) {
            const glm::ivec2 next = positions[drew.size()];
            testmod::pullTo(*mOutput, ds::gMusic, next.x, next.y);
        }
    };
    ASSERT_EQ(run(hooks), 0);
    EXPECT_EQ(drew, (std::vector<bool>{true, true, true, false}));
    EXPECT_TRUE(pointSize);
}

TEST_F(OpeningPartTest, PausedFramesAdvanceNoFadeAndNoFlightWhileTheFrameCountRunsOn) {
    // The clock's counter moves a sixtieth of a second between frames (and one count per read), so
    // every played frame has a delta that moves the fades, whatever the machine's load.
    int64_t count = 0;
    kit::sys::setPerformanceCounterSource([&] { return ++count; }, [] { return int64_t{1000000}; });
    std::vector<LogoFXStatics> seen;
    std::vector<uint32_t> frames;
    kit::app::LaunchHooks hooks;
    hooks.afterFrame = [&](kit::app::App& app) {
        count += 16667;
        seen.push_back(getLogoFXStaticsForTest());
        frames.push_back(app.getElapsedFrames());
        SDL_Event space{};
        space.type = SDL_KEYDOWN;
        space.key.state = SDL_PRESSED;
        space.key.keysym.sym = SDLK_SPACE;
        // Frames 1-3 play in order 1, 4-6 are paused, 7-9 play again.
        if (frames.size() == 1) {
            testmod::pullTo(*mOutput, ds::gMusic, 1, 0);
        }
        if (frames.size() == 3 || frames.size() == 6) {
            SDL_PushEvent(&space);
        }
        if (frames.size() == 9) {
            app.quit();
        }
    };
    const int code = run(hooks);
    kit::sys::setPerformanceCounterSource(nullptr, nullptr);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(seen.size(), 9u);
    for (size_t i = 1; i < 9; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(frames[i], frames[i - 1] + 1) << "the frame count goes on";
        // The first frame after resuming measures its delta from the resume itself, a few counts,
        // so it need not move anything.
        if (i == 6) {
            continue;
        }
        const bool paused = i >= 3 && i <= 5;
        EXPECT_EQ(seen[i].meshZ == seen[i - 1].meshZ, paused);
        EXPECT_EQ(seen[i].titleAlpha == seen[i - 1].titleAlpha, paused);
    }
}

} // namespace
