// The logo effect's update: both noise textures pixel for pixel from the run-time rand, one draw per
// pixel and 131,072 per update; texture B's alpha from the truncated static and its decay in order 3; the
// sprite drift, its wrap at the window's edges and its fades; the uploads; release.
#include "tests/logo_fx/LogoHarness.h"

#include "ds/Music.h"
#include "kit/gl/gl.h"
#include "kit/sys/Rand.h"

#include <epoxy/gl.h>

namespace gl = kit::gl;

namespace {

// A rand state whose next value makes the first pixel of texture A take the grey `a`.
uint32_t stateGivingA(int a) {
    // Searches states from 0 upward. `a` must lie in 16..127, the only greys next() % 112 + 16 can
    // give; the loop has no other exit.
    for (uint32_t s = 0;; ++s) {
        RandReplica r{s};
        if (r.next() % 112 + 16 == a) {
            return s;
        }
    }
}

std::vector<glm::vec4> bufferVec4s(const gl::VboRef& vbo) {
    // 100 is the effect's sprite count.
    std::vector<glm::vec4> data(100);
    glBindBuffer(GL_ARRAY_BUFFER, vbo->getId());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(data.size() * sizeof(glm::vec4)), data.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return data;
}

class UpdateTest : public LogoTest {};

TEST_F(UpdateTest, NoiseTexturesFollowTheGeneratorPixelForPixel) {
    struct Case {
        int firstA;        // grey of texture A's first pixel
        // For example, 17 x 1.5 = 25.5 truncates to 25, and 127 gives 190.
        uint8_t firstBlue; // a x 1.5, truncated
    };
    const Case cases[] = {{16, 24}, {17, 25}, {127, 190}};
    withEffect(64, 48, [&](LogoProbe& fx) {
        for (const Case& c : cases) {
            SCOPED_TRACE("a = " + std::to_string(c.firstA));
            const uint32_t state = stateGivingA(c.firstA);
            kit::sys::setRandState(state);
            // 252.45 is texture B's alpha source, which the checks expect to be truncated to 252.
            setLogoFXStaticsForTest({252.45f, 0, 0, 1, 1, -14});
            fx.update();
            const std::vector<uint8_t> a = textureBytes(fx.mNoiseTexA), b = textureBytes(fx.mNoiseTexB);
            // Byte 2 is the blue channel of texture A's first pixel.
            EXPECT_EQ(a[2], c.firstBlue);
            // Starting from the same state, the replica walks texture A's pixels first and then
            // texture B's.
            RandReplica r{state};
            int mismatchesA = 0, mismatchesB = 0;
            for (size_t i = 0; i < a.size(); i += 4) {
                // Texture A's grey lies in 16..127, with blue at 1.5 times the grey, truncated.
                const int g = r.next() % 112 + 16;
                const uint8_t blue = static_cast<uint8_t>(g * 3 / 2);
                mismatchesA += a[i] != g || a[i + 1] != g || a[i + 2] != blue || a[i + 3] != 255;
            }
            for (size_t i = 0; i < b.size(); i += 4) {
                // Texture B's grey lies in 31..157.
                const int g = r.next() % 127 + 31;
                mismatchesB += b[i] != g || b[i + 1] != g || b[i + 2] != g || b[i + 3] != 252;
            }
            EXPECT_EQ(mismatchesA, 0) << "pixels of texture A";
            EXPECT_EQ(mismatchesB, 0) << "pixels of texture B (alpha 252.45 truncated)";
            // 131072 = 2 x 256 x 256, one draw per pixel of each texture.
            EXPECT_EQ(kit::sys::rand(), r.next()) << "an update draws 131,072 values, no more, no fewer";
        }
    });
}

TEST_F(UpdateTest, ShellNoiseDecaysOnlyDuringOrderThreeAndShowsFromTheNextUpdate) {
    withEffect(64, 48, [&](LogoProbe& fx) {
        for (int order = 0; order <= 5; ++order) {
            SCOPED_TRACE("order " + std::to_string(order));
            setLogoFXStaticsForTest(kStartingStatics);
            ds::gOrder = order;
            // A non-zero delta on purpose; the expected decay below is 0.99 x 255 = 252.45 in
            // order 3.
            ds::gDeltaTime = 0.02;
            fx.update();
            // The texture still shows 255, because the pixels are written before the static
            // decays.
            EXPECT_EQ(textureBytes(fx.mNoiseTexB)[3], 255) << "written before the decay";
            const float expected = order == 3 ? static_cast<float>(0.99 * 255.0) : 255.0f;
            EXPECT_EQ(getLogoFXStaticsForTest().noiseAlphaB, expected);
            // With delta 0 the second update writes the decayed 252.45, truncated to 252.
            ds::gDeltaTime = 0.0;
            fx.update();
            EXPECT_EQ(textureBytes(fx.mNoiseTexB)[3], order == 3 ? 252 : 255);
        }
    });
}

TEST_F(UpdateTest, SpritesWrapExactlyAtTheWindowsEdges) {
    // g = 0.5 and dt = 0.25 make a step of exactly one pixel.
    struct Case {
        float upperBefore, upperAfter, lowerBefore, lowerAfter;
    };
    // Upper band: -4 steps to -5, reaching the edge, and wraps to 1280 + 5 = 1285. Lower band:
    // 1284 steps to 1285 and wraps to -5.
    const Case cases[] = {
        {-4.0f, 1285.0f, 1284.0f, -5.0f}, // reaching -5 and W + 5 exactly wraps
        {-3.9f, -4.9f, 1283.9f, 1284.9f}, // just short of them stays
        {600.0f, 599.0f, 600.0f, 601.0f}, // inside: upper left, lower right
    };
    withEffect(1280, 720, [&](LogoProbe& fx) {
        // The step is dt + 1.5 x grey = 0.25 + 0.75 = 1 pixel.
        ds::gDeltaTime = 0.25;
        // Only sprite 7 is placed; its grey alone sets its step.
        fx.mColors[7].r = 0.5f;
        for (const Case& c : cases) {
            fx.mPositions1[7].x = c.upperBefore;
            fx.mPositions2[7].x = c.lowerBefore;
            fx.update();
            EXPECT_FLOAT_EQ(fx.mPositions1[7].x, c.upperAfter) << "upper band from " << c.upperBefore;
            EXPECT_FLOAT_EQ(fx.mPositions2[7].x, c.lowerAfter) << "lower band from " << c.lowerBefore;
        }
    });
}

TEST_F(UpdateTest, StepIsDtPlusOneAndAHalfTimesTheGrey) {
    struct Case {
        float grey;
        double dt;
        float step;
    };
    const Case cases[] = {
        {0.5f, 1.0 / 60.0, 0.7666667f}, {0.25f, 0.1, 0.475f}, {0.5f, 0.0, 0.75f}, {0.9921875f, 0.5, 1.98828125f}};
    withEffect(640, 480, [&](LogoProbe& fx) {
        for (const Case& c : cases) {
            fx.mColors[3] = glm::vec4(c.grey, c.grey, c.grey, 0.5f);
            // Positions are reset each case so the step is measured from x = 300.
            fx.mPositions1[3] = glm::vec4(300, 100, 0, 1);
            fx.mPositions2[3] = glm::vec4(300, 400, 0, 1);
            ds::gDeltaTime = c.dt;
            fx.update();
            // The upper band moves left and the lower band right by the same step; EXPECT_NEAR
            // absorbs float rounding.
            EXPECT_NEAR(300.0f - fx.mPositions1[3].x, c.step, 1e-4) << "grey " << c.grey << ", dt " << c.dt;
            EXPECT_NEAR(fx.mPositions2[3].x - 300.0f, c.step, 1e-4) << "grey " << c.grey << ", dt " << c.dt;
            EXPECT_EQ(fx.mPositions1[3].y, 100.0f);
            EXPECT_EQ(fx.mColors[3].r, c.grey) << "the grey never changes";
        }
    });
}

TEST_F(UpdateTest, SpritesFadeInDuringOrderZeroAndOutDuringOrderFourAndTheUploadsFollow) {
    struct Case {
        int order;
        float before, after;
    };
    // With dt 0.1, alpha rises from 0 to 0.025 in order 0 and falls from 1 to 0.9 in order 4;
    // other orders leave 0.5 alone.
    const Case cases[] = {{0, 0.0f, 0.025f}, {4, 1.0f, 0.9f}, {1, 0.5f, 0.5f},
                          {2, 0.5f, 0.5f},   {3, 0.5f, 0.5f}, {5, 0.5f, 0.5f}};
    withEffect(640, 480, [&](LogoProbe& fx) {
        for (const Case& c : cases) {
            SCOPED_TRACE("order " + std::to_string(c.order));
            for (glm::vec4& colour : fx.mColors) {
                colour.a = c.before;
            }
            ds::gOrder = c.order;
            ds::gDeltaTime = 0.1;
            fx.update();
            for (const glm::vec4& colour : fx.mColors) {
                EXPECT_FLOAT_EQ(colour.a, c.after);
            }
            // The buffers are read back after the update, so they must already hold the new
            // positions and colours.
            EXPECT_EQ(bufferVec4s(fx.mParticleBatch1->getVboMesh()->getBuffer(0)), fx.mPositions1);
            EXPECT_EQ(bufferVec4s(fx.mParticleBatch1->getVboMesh()->getBuffer(1)), fx.mColors);
            EXPECT_EQ(bufferVec4s(fx.mParticleBatch2->getVboMesh()->getBuffer(0)), fx.mPositions2);
            EXPECT_EQ(bufferVec4s(fx.mParticleBatch2->getVboMesh()->getBuffer(1)), fx.mColors);
        }
    });
}

TEST_F(UpdateTest, ReleaseGivesTheBufferBackAndKeepsItsSize) {
    withEffect(64, 48, [&](LogoProbe& fx) {
        fx.release();
        EXPECT_EQ(fx.mNoiseBuffer, nullptr);
        // The size stays 262144 while the pointer is null. The probe's destructor releases again
        // afterwards.
        EXPECT_EQ(fx.mNoiseBufferSize, 262144u);
    });
}

} // namespace
