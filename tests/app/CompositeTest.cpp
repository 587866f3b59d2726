// The layer composite inside the running demo: nothing composed before order 5, the scene and
// its glow composed from order 5 on, both the same way up, with depth off and blending off after,
// and the framebuffers keeping their setup size after the window grows; the scanline overlay
// following the window's new size at once; the hall drawing its layers from order 5 row 0. The music
// is pulled by the test to the position it needs.
#include "app/DemoApp.h"
#include "app/RunDemo.h"
#include "ds/Music.h"
#include "ds/SharedData.h"
#include "kit/audio/Audio.h"
#include "tests/modules/TestModules.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace kit;

namespace {

glm::u8vec4 windowPixel(int x, int y) {
    glm::u8vec4 p;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(x, app::getWindowHeight() - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

// Fills a framebuffer with a colour and one square in window pixels (y down), as the hall does.
void paintLayer(const gl::FboRef& fbo, const ColorA& clear, const Rectf& square, const ColorA& colour) {
    fbo->bindFramebuffer();
    gl::clear(clear);
    gl::color(colour);
    gl::drawSolidRect(square, glm::vec2(0, 1), glm::vec2(1, 0));
    gl::Fbo::unbindFramebuffer();
}

class Composite : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        audio::setOutputFactory([this] {
            auto output = std::make_unique<testmod::ScriptedOutput>();
            mOutput = output.get();
            return output;
        });
    }
    void TearDown() override { audio::setOutputFactory(nullptr); }

    // Runs the demo at 64 x 48. Before frame n's update the music is pulled to (order, row) positionFor(n);
    // beforeDraw(n) runs between its update and draw, afterDraw(n) before it is presented and ends
    // the demo by returning false. The hall switches itself on only when a frame hears exactly order 5
    // row 0, so tests that compose layers of their own go to order 5 row 1.
    void run(const std::function<glm::ivec2(int)>& positionFor, const std::function<void(int)>& beforeDraw,
             const std::function<bool(int)>& afterDraw) {
        int frame = 0;
        app::LaunchHooks hooks;
        hooks.beforeDraw = [&](app::App&) { beforeDraw(frame + 1); };
        hooks.afterDraw = [&](app::App& a) {
            if (!afterDraw(++frame)) {
                a.quit();
            }
        };
        hooks.afterFrame = [&](app::App&) {
            const glm::ivec2 position = positionFor(frame + 1);
            testmod::pullTo(*mOutput, ds::gMusic, position.x, position.y);
        };
        ASSERT_EQ(runDemo(
                      [](app::Settings* s) {
                          s->setWindowSize(64, 48);
                          s->disableFrameRate();
                      },
                      hooks),
                  0);
    }

    testmod::ScriptedOutput* mOutput = nullptr;
};

const Rectf kTopLeft(4, 4, 28, 20);

TEST_F(Composite, NothingBeforeOrderFiveThenSceneAndGlowTheSameWayUp) {
    glm::u8vec4 order4Inside, order5Inside, order5Below, order5Outside;
    // Order 4 row 15 switches the logo part off, so that the window keeps what the test put there.
    run([](int frame) { return frame == 2 ? glm::ivec2(4, 15) : glm::ivec2(5, 1); },
        [&](int) {
            gl::clear(ColorA(0, 0, 1, 1)); // what the window held
            paintLayer(gFbo[0], ColorA(0, 0, 0, 1), kTopLeft, ColorA(1, 1, 1, 1));
            paintLayer(gFbo[1], ColorA(0, 0, 0, 0), kTopLeft, ColorA(0, 1, 0, 1));
            gl::setMatricesWindow(app::getWindowWidth(), app::getWindowHeight());
            gl::viewport(0, 0, app::getWindowWidth(), app::getWindowHeight());
        },
        [&](int frame) {
            if (frame < 3) {
                EXPECT_LT(ds::getOrder(), 5);
                order4Inside = windowPixel(16, 12);
                return true;
            }
            EXPECT_GE(ds::getOrder(), 5);
            order5Inside = windowPixel(16, 12);
            order5Below = windowPixel(16, 40);
            order5Outside = windowPixel(50, 12);
            EXPECT_EQ(gl::getErrorCount(), 0);
            return false;
        });
    // Orders 0 to 4: the window keeps its blue under the scanlines.
    EXPECT_GT(order4Inside.b, 150);
    EXPECT_LT(order4Inside.g, 60);
    // Order 5: the glow (green, 1.8 x, opaque) lies exactly over the scene's white square.
    EXPECT_GT(order5Inside.g, 150);
    EXPECT_LT(order5Inside.r, 60);
    EXPECT_LT(order5Below.g, 60) << "the glow landed upside down";
    EXPECT_LT(order5Below.b, 60) << "the scene did not replace the window";
    EXPECT_LT(order5Outside.g, 60);
}

TEST_F(Composite, AfterTheWindowGrowsTheLayersKeepTheirSizeFromTheTopLeft) {
    glm::ivec2 fboSize(0);
    glm::u8vec4 inside, beyond;
    // By way of order 4 row 15, which switches the logo part off.
    run([](int frame) { return frame == 2 ? glm::ivec2(4, 15) : glm::ivec2(5, 1); },
        [&](int frame) {
            gl::clear(ColorA(0, 0, 1, 1));
            paintLayer(gFbo[0], ColorA(1, 0, 0, 1), Rectf(0, 0, 0, 0), ColorA(1, 0, 0, 1));
            paintLayer(gFbo[1], ColorA(0, 0, 0, 0), Rectf(0, 0, 0, 0), ColorA(0, 0, 0, 0));
            gl::setMatricesWindow(app::getWindowWidth(), app::getWindowHeight());
            gl::viewport(0, 0, app::getWindowWidth(), app::getWindowHeight());
            if (frame == 2) {
                SDL_SetWindowSize(static_cast<SDL_Window*>(app::getWindow()->getNative()), 96, 72);
            }
        },
        [&](int frame) {
            if (frame < 4) { // the resize reaches the shell between frames 2 and 3
                return true;
            }
            fboSize = {gFbo[0]->getWidth(), gFbo[0]->getHeight()};
            inside = windowPixel(60, 44);
            beyond = windowPixel(80, 60);
            EXPECT_EQ(gl::getErrorCount(), 0);
            return false;
        });
    EXPECT_EQ(fboSize, glm::ivec2(64, 48));
    EXPECT_GT(inside.r, 150) << "the scene is not drawn from the top-left corner at its own size";
    EXPECT_GT(beyond.b, 150) << "the scene was stretched to the new window";
    EXPECT_LT(beyond.r, 60);
}

// Whatever depth state the effects leave, the composite and the overlay are drawn with depth off,
// and the frame ends with blending and depth writes off.
TEST_F(Composite, DepthIsOffForTheCompositeAndOverlayAndBlendingOffAfter) {
    glm::u8vec4 glow, scene;
    GLboolean depthTest = GL_TRUE, depthWrites = GL_TRUE, blending = GL_TRUE;
    // By way of order 4 row 15, which switches the logo part off.
    run([](int frame) { return frame == 2 ? glm::ivec2(4, 15) : glm::ivec2(5, 1); },
        [&](int) {
            paintLayer(gFbo[0], ColorA(0, 0, 0, 1), kTopLeft, ColorA(1, 1, 1, 1));
            paintLayer(gFbo[1], ColorA(0, 0, 0, 0), kTopLeft, ColorA(0, 1, 0, 1));
            gl::setMatricesWindow(app::getWindowWidth(), app::getWindowHeight());
            gl::viewport(0, 0, app::getWindowWidth(), app::getWindowHeight());
            gl::clear(ColorA(0, 0, 1, 1));
            // As an effect might leave it: depth tested and written, and nothing passes the test.
            gl::enableDepthRead();
            gl::enableDepthWrite();
            glClearDepth(0.0);
            glClear(GL_DEPTH_BUFFER_BIT);
            glClearDepth(1.0);
        },
        [&](int frame) {
            if (frame < 3) { // the music reaches order 5 after the second frame
                return true;
            }
            EXPECT_EQ(ds::getOrder(), 5);
            glow = windowPixel(16, 12);
            scene = windowPixel(50, 12);
            depthTest = glIsEnabled(GL_DEPTH_TEST);
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
            blending = glIsEnabled(GL_BLEND);
            EXPECT_EQ(gl::getErrorCount(), 0);
            return false;
        });
    EXPECT_GT(glow.g, 150) << "the glow was not drawn";
    EXPECT_LT(scene.b, 60) << "the scene did not replace the window";
    // Row 12 lies in the overlay's second band: colour B at a quarter over the scene's black.
    EXPECT_NEAR(scene.r, 16, 2) << "the overlay was not drawn";
    EXPECT_FALSE(depthTest);
    EXPECT_FALSE(depthWrites);
    EXPECT_FALSE(blending);
}

TEST_F(Composite, TheHallDrawsBothLayersFromOrderFiveRowZeroOn) {
    // Each frame the test paints both layers a marker colour after the update; the hall, once on,
    // paints over them in its draw: the scene in the fog colour at least, the glow transparent.
    const ColorA marker(1, 0, 1, 1);
    std::vector<std::pair<bool, bool>> repainted; // scene, glow
    run([](int frame) { return frame < 3 ? glm::ivec2(4, 0) : glm::ivec2(5, 0); },
        [&](int) {
            for (const gl::FboRef& layer : gFbo) {
                paintLayer(layer, marker, Rectf(0, 0, 0, 0), marker);
            }
        },
        [&](int frame) {
            auto changed = [&](const gl::FboRef& layer) {
                layer->bindFramebuffer();
                glm::u8vec4 p;
                glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
                gl::Fbo::unbindFramebuffer();
                return p != glm::u8vec4(255, 0, 255, 255);
            };
            repainted.emplace_back(changed(gFbo[0]), changed(gFbo[1]));
            EXPECT_EQ(ds::getOrder() == 5, frame >= 3) << "frame " << frame;
            if (frame == 3) {
                EXPECT_EQ(ds::getRow(), 0);
            }
            EXPECT_EQ(gl::getErrorCount(), 0);
            return frame < 4;
        });
    const std::vector<std::pair<bool, bool>> expected = {{false, false}, {false, false}, {true, true}, {true, true}};
    EXPECT_EQ(repainted, expected);
}

// The overlay's tint at window row y over an opaque background channel of 0: 4-pixel lines centred
// on y = 0, 4, 8, ... below the height, colour A (0.15) and B (0.25) in turn at alpha 0.25.
int overlayRed(int y, int height) {
    const int line = (y + 2) / 4;
    if (line * 4 >= height) {
        return 0;
    }
    return static_cast<int>((line % 2 == 0 ? 0.15f : 0.25f) * 0.25f * 255.0f + 0.5f);
}

using Overlay = Composite;

// The first frame drawn after the window has grown lays the overlay over all of it.
TEST_F(Overlay, FollowsTheWindowsNewSizeAtOnce) {
    std::vector<glm::u8vec4> column, row;
    // Order 4 row 15 switches the logo part off and composes nothing: the overlay lies on the window.
    run([](int) { return glm::ivec2(4, 15); },
        [&](int frame) {
            gl::clear(ColorA(0, 0, 1, 1));
            if (frame == 2) {
                SDL_SetWindowSize(static_cast<SDL_Window*>(app::getWindow()->getNative()), 96, 72);
            }
        },
        [&](int frame) {
            if (app::getWindowWidth() != 96) {
                if (frame > 20) {
                    ADD_FAILURE() << "the resize never reached the shell";
                    return false;
                }
                return true;
            }
            for (int y = 0; y < 72; ++y) {
                column.push_back(windowPixel(80, y));
            }
            for (int x = 0; x < 96; ++x) {
                row.push_back(windowPixel(x, 60));
            }
            return false;
        });
    ASSERT_EQ(column.size(), 72u);
    for (int y = 0; y < 72; ++y) {
        EXPECT_NEAR(column[static_cast<size_t>(y)].r, overlayRed(y, 72), 2) << "at (80, " << y << ")";
    }
    for (int x = 0; x < 96; ++x) {
        EXPECT_NEAR(row[static_cast<size_t>(x)].r, overlayRed(60, 72), 2) << "at (" << x << ", 60)";
    }
}

} // namespace
