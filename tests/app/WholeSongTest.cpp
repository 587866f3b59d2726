// The whole demo through the whole song: DemoApp with both effects in kit's shell (SDL's offscreen
// driver, llvmpipe), the music pulled by the test one row per frame from order 0 row 0 to its last row
// and on past its end, and the clock's counter following the music heard, so the play time is the
// song's own. Every row is seen by exactly one frame; each frame updates and draws, each effect is on
// exactly within its span, and an Esc key event ends the demo with exit code 0 after cleanup.
// It does not look at what the effects draw beyond "something was drawn": their own tests do that.
#include "app/DemoApp.h"
#include "app/RunDemo.h"
#include "ds/Music.h"
#include "ds/SharedData.h"
#include "fx/CIntroFX.h"
#include "fx/CLogoFX.h"
#include "kit/audio/Audio.h"
#include "kit/gl/gl.h"
#include "kit/sys/Counter.h"
#include "tests/modules/TestModules.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <string>
#include <vector>

struct DemoAppProbe {
    static std::list<ds::CEffect*> activeEffects(DemoApp& app) { return app.mEffectList->getActiveEffects(); }
};

namespace {

struct Position {
    int order, row;
    bool operator==(const Position& o) const { return order == o.order && row == o.row; }
    bool operator<(const Position& o) const { return order < o.order || (order == o.order && row < o.row); }
};

std::string str(const Position& p) {
    return std::to_string(p.order) + ":" + std::to_string(p.row);
}

// Every row of the song in order: 34 orders of 64 rows, but for order 4 (16 rows) and order 21 (32).
std::vector<Position> songRows() {
    std::vector<Position> rows;
    for (int order = 0; order < 34; ++order) {
        const int length = order == 4 ? 16 : order == 21 ? 32 : 64;
        for (int row = 0; row < length; ++row) {
            rows.push_back({order, row});
        }
    }
    return rows;
}

// What a frame saw after its update, and whether its draw covered the window's centre.
struct Frame {
    uint32_t count;
    Position position;
    double time;
    bool logo, intro;
    bool drawn;
};

// The window and the scene layer are painted this colour before each draw: it survives at the centre
// only where no effect drew and no fresh scene was composed.
const kit::ColorA kMarker(1.0f, 0.0f, 1.0f, 1.0f);

// The marker as it is, or under an overlay grey at a quarter.
bool isMarker(const glm::u8vec4& p) {
    return p.r >= 196 && p.b >= 196 && p.r == p.b && p.g <= 18;
}

// Frames after the one that first hears the last row: the last two at 2 and 3 s, after the song's end.
constexpr int kFramesPastTheEnd = 3;

TEST(WholeSong, EveryRowPlaysWithItsEffectsAndEscEndsTheDemo) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    testmod::ScriptedOutput* output = nullptr;
    kit::audio::setOutputFactory([&] {
        auto made = std::make_unique<testmod::ScriptedOutput>();
        output = made.get();
        return made;
    });
    // The clock counts output frames heard: the play time is exactly the music's.
    kit::sys::setPerformanceCounterSource(
        [&] { return output != nullptr ? output->kit::audio::PulledOutput::heardFrame() : 0; },
        [] { return int64_t{testmod::kRate}; });

    std::vector<Frame> frames;
    int glErrors = 0;
    kit::app::LaunchHooks hooks;
    hooks.beforeDraw = [&](kit::app::App& app) {
        Frame f{app.getElapsedFrames(), {ds::getOrder(), ds::getRow()}, ds::getTime(), false, false, false};
        for (ds::CEffect* effect : DemoAppProbe::activeEffects(static_cast<DemoApp&>(app))) {
            f.logo = f.logo || dynamic_cast<CLogoFX*>(effect) != nullptr;
            f.intro = f.intro || dynamic_cast<CIntroFX*>(effect) != nullptr;
        }
        frames.push_back(f);
        gFbo[0]->bindFramebuffer();
        kit::gl::clear(kMarker);
        gFbo[1]->bindFramebuffer();
        kit::gl::clear(kit::ColorA(0, 0, 0, 0));
        kit::gl::Fbo::unbindFramebuffer();
        kit::gl::clear(kMarker);
    };
    hooks.afterDraw = [&](kit::app::App&) {
        glm::u8vec4 centre;
        glReadPixels(kit::app::getWindowWidth() / 2, kit::app::getWindowHeight() / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     &centre);
        frames.back().drawn = !isMarker(centre);
        glErrors = kit::gl::getErrorCount();
    };
    int pastTheEnd = 0;
    hooks.afterFrame = [&](kit::app::App&) {
        const Position heard = frames.back().position;
        if (!(heard == Position{33, 63})) {
            // The next row, whichever it is: the first position after this row.
            testmod::pullTo(*output, ds::gMusic, heard.order, heard.row + 1);
            return;
        }
        // The last row plays 1.6 s, then the song has ended: a second per frame from here, and after the
        // frames past the end the viewer's Esc.
        if (pastTheEnd++ < kFramesPastTheEnd) {
            std::vector<float> second(2 * testmod::kRate);
            output->pull(second.data(), testmod::kRate);
        } else {
            SDL_Event escape{};
            escape.type = SDL_KEYDOWN;
            escape.key.state = SDL_PRESSED;
            escape.key.keysym.sym = SDLK_ESCAPE;
            SDL_PushEvent(&escape);
        }
    };
    const int code = runDemo(
        [](kit::app::Settings* settings) {
            settings->setWindowSize(64, 48);
            settings->disableFrameRate();
        },
        hooks);
    kit::sys::setPerformanceCounterSource(nullptr, nullptr);
    kit::audio::setOutputFactory(nullptr);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(ds::gTimer, nullptr) << "cleanup did not shut the music down";
    EXPECT_EQ(glErrors, 0) << "OpenGL errors";

    // Every row exactly once, in order, then the frames past the end hearing the last row; not one
    // frame after the Esc.
    std::vector<Position> expected = songRows();
    expected.insert(expected.end(), kFramesPastTheEnd, Position{33, 63});
    ASSERT_EQ(frames.size(), expected.size());
    const Position logoEnd{4, 15}, introStart{5, 0}, introEnd{33, 63};
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        SCOPED_TRACE("frame " + std::to_string(i + 1) + " at " + str(f.position));
        ASSERT_EQ(f.position, expected[i]);
        EXPECT_EQ(f.count, i + 1) << "the frame count";
        if (i > 0) {
            EXPECT_GT(f.time, frames[i - 1].time) << "the play time stood still";
        }
        const bool logo = f.position < logoEnd;
        const bool intro = !(f.position < introStart) && f.position < introEnd;
        EXPECT_EQ(f.logo, logo);
        EXPECT_EQ(f.intro, intro);
        EXPECT_EQ(f.drawn, logo || intro) << "what the active effects drew did not reach the window";
    }
    // The clock followed the music: the song's last row begins about 181.7 s in.
    EXPECT_NEAR(frames[frames.size() - kFramesPastTheEnd - 1].time, 181.7, 0.5);
}

} // namespace
