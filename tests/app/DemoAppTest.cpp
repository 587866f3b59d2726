// DemoApp running for real in kit's shell on llvmpipe (SDL's offscreen driver), with the music
// pulled by the test: what setup does before the music starts, the scanline overlay read back
// from the window, the three keys sent as SDL key events, and the frame count while paused.
#include "app/DemoApp.h"
#include "app/RunDemo.h"
#include "ds/Music.h"
#include "ds/SharedData.h"
#include "kit/audio/Audio.h"
#include "kit/gl/gl.h"
#include "tests/modules/TestModules.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Pixels of the window's back buffer, row 0 at the top.
std::vector<glm::u8vec4> readWindow(int w, int h) {
    // glReadPixels fills rows from the bottom of the window upwards, so the rows are read into
    // this buffer first and then copied in reverse order into the buffer returned.
    std::vector<glm::u8vec4> bottomUp(static_cast<size_t>(w) * h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are read with no padding between them, which matches the vector's layout of w pixels
    // per row.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<glm::u8vec4> topDown(bottomUp.size());
    for (int y = 0; y < h; ++y) {
        // Row y from the top is row h - 1 - y from the bottom; with h = 8, the top row 0 is taken
        // from bottom-up row 7.
        std::copy_n(&bottomUp[static_cast<size_t>(h - 1 - y) * w], w, &topDown[static_cast<size_t>(y) * w]);
    }
    return topDown;
}

// Queues a key press on SDL's event queue, where the demo's next event poll finds it; `mod`
// carries Shift or Caps Lock so the key can be read as upper or lower case.
void pushKey(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

class DemoAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 leaves an SDL_VIDEODRIVER that is already set in the environment
        // untouched.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The factory runs when the music opens its output, so the flags below record the state at
        // that moment; the lambda captures `this`, so TearDown must remove it.
        kit::audio::setOutputFactory([this] {
            // The music starts here: what setup has done by now.
            mSharedDataBeforeMusic =
                gFbo[0] && gFbo[1] && gBlurQuad && gPointSpriteShader && gEnvMapShader && gSmShader && gRainbowTex;
            // SDL_QUERY reports the cursor's state without changing it.
            mCursorHiddenBeforeMusic = SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE;
            auto output = std::make_unique<testmod::ScriptedOutput>();
            // The raw pointer lets tests pull the music forward; it stays null until the music has
            // started.
            mOutput = output.get();
            return output;
        });
    }
    // Clearing the factory keeps a later test from calling a lambda that holds this fixture's
    // destroyed `this`.
    void TearDown() override { kit::audio::setOutputFactory(nullptr); }

    // Runs the demo in a window of the given size, frames as fast as they come.
    int run(int width, int height, const kit::app::LaunchHooks& hooks) {
        // Returns runDemo's exit code; every test expects 0.
        return runDemo(
            [width, height](kit::app::Settings* settings) {
                settings->setWindowSize(width, height);
                settings->disableFrameRate();
            },
            hooks);
    }

    testmod::ScriptedOutput* mOutput = nullptr;
    bool mSharedDataBeforeMusic = false;
    bool mCursorHiddenBeforeMusic = false;
};

TEST_F(DemoAppTest, SetupBuildsTheSharedDataAndHidesTheCursorBeforeTheMusicStarts) {
    bool cursorShown = true;
    kit::app::LaunchHooks hooks;
    hooks.afterFrame = [&](kit::app::App& app) {
        // Queried after a full frame, to show the cursor stays hidden once the demo runs and not
        // only during setup.
        cursorShown = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
        app.quit();
    };
    ASSERT_EQ(run(32, 32, hooks), 0);
    EXPECT_TRUE(mSharedDataBeforeMusic);
    EXPECT_TRUE(mCursorHiddenBeforeMusic);
    EXPECT_FALSE(cursorShown);
}

const glm::vec4 kBackground(0.5f, 0.5f, 0.5f, 1.0f);

// The window's colour at row y: 4-pixel lines centred on y = 0, 4, 8, ... below the height,
// colour A for even lines and B for odd ones, blended at alpha 0.25 over the background.
int expectedGrey(int y, int height) {
    const int line = (y + 2) / 4;
    if (line * 4 >= height) {
        return static_cast<int>(kBackground.r * 255.0f + 0.5f);
    }
    const float colour = line % 2 == 0 ? 0.15f : 0.25f;
    return static_cast<int>((colour * 0.25f + kBackground.r * 0.75f) * 255.0f + 0.5f);
}

TEST_F(DemoAppTest, ScanlinesTintTheWindowInFourPixelBandsStartingWithColourA) {
    // Height 8 ends exactly where a line would start, 9 puts a line start inside the window, and
    // 720 is a full-size window.
    for (int height : {8, 9, 720}) {
        SCOPED_TRACE("window height " + std::to_string(height));
        const int width = 16;
        std::vector<glm::u8vec4> pixels;
        kit::app::LaunchHooks hooks;
        hooks.beforeDraw = [](kit::app::App&) {
            kit::gl::clear(kit::ColorA(kBackground.r, kBackground.g, kBackground.b, 1));
        };
        int glErrors = -1;
        // The logo part draws over the window until order 4 row 15 switches it off.
        int frame = 0;
        hooks.afterFrame = [&](kit::app::App&) {
            if (++frame == 1) {
                // The music is pulled to order 4 row 15 only after the first frame, so the draw
                // that is read back no longer has the logo over the scanlines.
                testmod::pullTo(*mOutput, ds::gMusic, 4, 15);
            }
        };
        hooks.afterDraw = [&](kit::app::App& app) {
            // `frame` is 1 only after the first afterFrame, so the pixels come from a draw after
            // the music was pulled.
            if (frame == 1) {
                pixels = readWindow(width, height);
                // `glErrors` starts at -1, so the check fails if the window was never read.
                glErrors = kit::gl::getErrorCount();
                app.quit();
            }
        };
        ASSERT_EQ(run(width, height, hooks), 0);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
        for (int y = 0; y < height; ++y) {
            // Checks the left edge, the middle and the right edge of each row.
            for (int x : {0, width / 2, width - 1}) {
                const glm::u8vec4 p = pixels[static_cast<size_t>(y) * width + x];
                EXPECT_NEAR(p.r, expectedGrey(y, height), 1) << "at (" << x << ", " << y << ")";
                // Equal red and blue channels show the tint stays grey.
                EXPECT_EQ(p.r, p.b) << "at (" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(glErrors, 0);
    }
}

TEST_F(DemoAppTest, KeysToggleFullScreenPauseAndQuitAlsoWhilePaused) {
    struct Step {
        std::function<void()> send;
        std::function<void(DemoApp&)> check;
    };
    // Only a lowercase 'f' toggles full screen: Shift alone or Caps Lock alone gives 'F' and
    // leaves it on, while both together give 'f' again. Toggling also works while paused, and
    // Space pauses and resumes.
    const std::vector<Step> steps = {
        {[] { pushKey(SDLK_f); }, [](DemoApp& app) { EXPECT_TRUE(app.isFullScreen()) << "'f'"; }},
        {[] { pushKey(SDLK_f, KMOD_LSHIFT); }, [](DemoApp& app) { EXPECT_TRUE(app.isFullScreen()) << "Shift+F"; }},
        {[] { pushKey(SDLK_f, KMOD_CAPS); }, [](DemoApp& app) { EXPECT_TRUE(app.isFullScreen()) << "Caps Lock F"; }},
        {[] { pushKey(SDLK_SPACE); },
         [](DemoApp& app) {
             // The app and the shared flag ds::gPaused must agree.
             EXPECT_TRUE(app.isPaused());
             EXPECT_TRUE(ds::gPaused);
         }},
        {[] { pushKey(SDLK_f); }, [](DemoApp& app) { EXPECT_FALSE(app.isFullScreen()) << "'f' while paused"; }},
        {[] { pushKey(SDLK_f, KMOD_LSHIFT | KMOD_CAPS); },
         [](DemoApp& app) { EXPECT_TRUE(app.isFullScreen()) << "Shift with Caps Lock gives 'f'"; }},
        {[] { pushKey(SDLK_SPACE); },
         [](DemoApp& app) {
             EXPECT_FALSE(app.isPaused());
             EXPECT_FALSE(ds::gPaused);
         }},
        {[] { pushKey(SDLK_SPACE); }, [](DemoApp& app) { EXPECT_TRUE(app.isPaused()); }},
        {[] { pushKey(SDLK_ESCAPE); }, nullptr},
    };
    size_t step = 0;
    // Counts frames so that a missing quit fails after 100 frames instead of hanging.
    uint32_t frames = 0;
    kit::app::LaunchHooks hooks;
    hooks.afterFrame = [&](kit::app::App& app) {
        ++frames;
        auto& demo = static_cast<DemoApp&>(app);
        // Each frame first checks the effect of the key sent on the frame before, then sends the
        // next key, so every key has one frame to take effect.
        if (step > 0 && steps[step - 1].check) {
            steps[step - 1].check(demo);
        }
        if (step < steps.size()) {
            steps[step++].send();
        }
        // If Esc does not end the run, the loop stops here.
        if (frames > 100) {
            ADD_FAILURE() << "Esc did not quit";
            app.quit();
        }
    };
    ASSERT_EQ(run(64, 48, hooks), 0);
    // Every step was sent, including Esc, whose step has no check.
    EXPECT_EQ(step, steps.size());
    // A null gTimer after the run shows that cleanup shut the music down.
    EXPECT_EQ(ds::gTimer, nullptr) << "cleanup did not shut the music down";
}

TEST_F(DemoAppTest, NothingIsDrawnWhilePaused) {
    const int width = 16, height = 16;
    std::vector<glm::u8vec4> pixels;
    int frame = 0;
    kit::app::LaunchHooks hooks;
    // Each frame starts from the grey background, so anything the demo draws would change the red
    // value away from 128.
    hooks.beforeDraw = [](kit::app::App&) {
        kit::gl::clear(kit::ColorA(kBackground.r, kBackground.g, kBackground.b, 1));
    };
    hooks.afterDraw = [&](kit::app::App& app) {
        // The second draw follows the Space pressed after frame 1, so it is the paused frame.
        if (++frame == 2) {
            pixels = readWindow(width, height);
            app.quit();
        }
    };
    hooks.afterFrame = [&](kit::app::App&) {
        if (frame == 1) {
            pushKey(SDLK_SPACE);
        }
    };
    ASSERT_EQ(run(width, height, hooks), 0);
    ASSERT_FALSE(pixels.empty());
    for (const glm::u8vec4& p : pixels) {
        // 128 is 0.5 * 255 rounded, the background alone.
        ASSERT_NEAR(p.r, 128, 1) << "the paused frame drew something";
    }
}

TEST_F(DemoAppTest, TheFrameCountAdvancesWhilePaused) {
    std::vector<uint32_t> pausedFrames;
    int frames = 0;
    kit::app::LaunchHooks hooks;
    hooks.afterFrame = [&](kit::app::App& app) {
        // Pauses on the second frame. Every later paused frame records the app's elapsed frame
        // count, and the expected 3, 4, 5, 6 shows that the count keeps rising while paused.
        if (++frames == 2) {
            pushKey(SDLK_SPACE);
        } else if (static_cast<DemoApp&>(app).isPaused()) {
            pausedFrames.push_back(kit::app::getElapsedFrames());
        }
        if (pausedFrames.size() == 4 || frames > 100) {
            app.quit();
        }
    };
    ASSERT_EQ(run(16, 16, hooks), 0);
    EXPECT_EQ(pausedFrames, (std::vector<uint32_t>{3, 4, 5, 6}));
}

} // namespace

// Every OpenGL object alive once the first frame is drawn carries a name of its own, so a debugger's
// lists and the driver's messages say which object they mean: none is left with one of kit's defaults,
// and no two framebuffers, renderbuffers, textures or programs share a name.
TEST_F(DemoAppTest, EveryObjectIsLabelledByWhatItIs) {
    // `distinct` marks the kinds whose labels must be unique; vertex arrays and buffers may share
    // a label.
    struct Kind {
        const char* what;
        GLenum identifier;
        GLboolean (*exists)(GLuint);
        bool distinct;
    };
    const Kind kinds[] = {
        {"framebuffer", GL_FRAMEBUFFER, [](GLuint n) { return glIsFramebuffer(n); }, true},
        {"renderbuffer", GL_RENDERBUFFER, [](GLuint n) { return glIsRenderbuffer(n); }, true},
        {"texture", GL_TEXTURE, [](GLuint n) { return glIsTexture(n); }, true},
        {"program", GL_PROGRAM, [](GLuint n) { return glIsProgram(n); }, true},
        {"vertex array", GL_VERTEX_ARRAY, [](GLuint n) { return glIsVertexArray(n); }, false},
        {"buffer", GL_BUFFER, [](GLuint n) { return glIsBuffer(n); }, false},
    };
    // Labels that kit gives objects when no name of their own is set; none may remain.
    const std::set<std::string> kitDefaults = {"fbo",    "fbo colour", "fbo depth", "cube map fbo", "cube map",
                                               "buffer", "mesh",       "program",   "texture"};
    std::map<std::string, std::vector<std::string>> seen; // labels by kind
    kit::app::LaunchHooks hooks;
    hooks.afterFrame = [&](kit::app::App& app) {
        for (const Kind& kind : kinds) {
            // Names are small integers handed out in turn; far more than the demo makes are looked at.
            for (GLuint name = 1; name < 4096; ++name) {
                if (!kind.exists(name)) {
                    continue;
                }
                // Labels longer than 255 characters come back cut short.
                char label[256] = {};
                GLsizei length = 0;
                // `length` excludes the terminating null, so the string is built from exactly the
                // label's characters.
                glGetObjectLabel(kind.identifier, name, sizeof label, &length, label);
                seen[kind.what].emplace_back(label, static_cast<size_t>(length));
            }
        }
        app.quit();
    };
    ASSERT_EQ(run(160, 120, hooks), 0);

    for (const Kind& kind : kinds) {
        const std::vector<std::string>& labels = seen[kind.what];
        // Each kind must have at least one live object once the first frame is drawn.
        EXPECT_FALSE(labels.empty()) << kind.what;
        std::set<std::string> unique;
        for (const std::string& label : labels) {
            EXPECT_FALSE(label.empty()) << "a " << kind.what << " without a label";
            EXPECT_EQ(kitDefaults.count(label), 0u) << "a " << kind.what << " labelled \"" << label << "\"";
            // rfind at position 0 tests whether the label starts with "batch of ".
            EXPECT_FALSE(label.rfind("batch of ", 0) == 0) << "a " << kind.what << " labelled \"" << label << "\"";
            // insert's second member is false for a duplicate, which only fails for kinds marked
            // distinct.
            EXPECT_TRUE(unique.insert(label).second || !kind.distinct)
                << "two " << kind.what << "s labelled \"" << label << "\"";
        }
    }
}
