// The logo effect's init: the random sprite layout for three window sizes, drawn from the two generators
// in the documented order and the same from the same generator state, whether or not another effect drew
// from them first; what every buffer and texture holds right after init; program point size.
#include "tests/logo_fx/LogoHarness.h"

#include "ds/SharedData.h"
#include "kit/gl/gl.h"
#include "kit/sys/Rand.h"

#include <epoxy/gl.h>

namespace gl = kit::gl;

namespace {

// One entry per sprite for each of the effect's four per-sprite arrays, so a whole layout compares
// against the probe's members with EXPECT_EQ.
struct Layout {
    std::vector<glm::vec4> positions1, positions2, colors;
    std::vector<float> sizes;
};

// The layout for a W x H window with rand at `randState` and the global generator `floatsBefore` draws on.
Layout expectedLayout(int w, int h, uint32_t randState, int floatsBefore) {
    Layout l;
    // The replica repeats the run-time rand from the given state without touching kit's own
    // generator, so the expected layout can be built after the window has closed.
    RandReplica r{randState};
    for (int i = 0; i < 100; ++i) {
        // All five draws happen in one declaration, and each initialiser is sequenced before the
        // next, so r1 to r5 are the sprite's draws in that order.
        const int r1 = r.next(), r2 = r.next(), r3 = r.next(), r4 = r.next(), r5 = r.next();
        // Upper band: x lies in 0..w-1, and with integer division y runs from h/6 - 32 to h/6 +
        // 31. For 1024 x 768, h/6 = 128, so y runs from 96 to 159.
        l.positions1.emplace_back(r1 % w, h / 6 - 32 + r2 % 64, 0, 1);
        // Lower band: x lies in -64..w-65, and y starts at h - h/6 - 32. For 768 that is 768 - 128
        // - 32 = 608.
        l.positions2.emplace_back(r3 % w - 64, h - h / 6 - 32 + r4 % 64, 0, 1);
        // r5 % 191 + 64 gives 64..254, so the grey runs from 64/256 = 0.25 to 254/256 = 0.9921875.
        const float g = static_cast<float>(r5 % 191 + 64) / 256.0f;
        l.colors.emplace_back(g, g, g, 0);
    }
    // The sizes come from kit's global generator, so it is reseeded and advanced the same number
    // of draws that advanceGenerators used. This leaves it exactly where init leaves it.
    kit::Rand::randSeed(kit::Rand::kDefaultSeed);
    for (int i = 0; i < floatsBefore; ++i) {
        kit::Rand::randFloat();
    }
    for (int i = 0; i < 100; ++i) {
        // Sizes fall between 21 and 40, as the range check in the first test expects.
        l.sizes.push_back(kit::Rand::randFloat(1.0f, 20.0f) + 20.0f);
    }
    return l;
}

// Reads the first `count` values of T back from a vertex buffer, then unbinds GL_ARRAY_BUFFER. It
// needs a current context, so it can only run inside a frame, and the buffer must hold at least
// count * sizeof(T) bytes.
template <typename T> std::vector<T> bufferContents(const kit::gl::VboRef& vbo, size_t count) {
    std::vector<T> data(count);
    glBindBuffer(GL_ARRAY_BUFFER, vbo->getId());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(T)), data.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return data;
}

// Puts both generators where they stand after `draws` values of each, as another effect's init leaves them.
void advanceGenerators(int draws) {
    // State 1 matches LogoTest::SetUp and the replica `start{1}` in the first test, so both start
    // from the same point.
    kit::sys::setRandState(1);
    kit::Rand::randSeed(kit::Rand::kDefaultSeed);
    // Each turn draws once from each generator, so after `draws` turns both have moved the same
    // distance.
    for (int i = 0; i < draws; ++i) {
        kit::sys::rand();
        kit::Rand::randFloat();
    }
}

class LayoutTest : public LogoTest {};

TEST_F(LayoutTest, BandsGreysSizesAndAlphasFollowTheGeneratorsForEachWindow) {
    struct Case {
        int width, height;
        float upperTop, lowerTop; // first rows of the bands
    };
    // upperTop is h/6 - 32 and lowerTop is h - h/6 - 32. For 1280 x 1024, h/6 = 170, which gives
    // 138 and 822.
    const Case cases[] = {{1024, 768, 96, 608}, {1280, 1024, 138, 822}, {1920, 1080, 148, 868}};
    for (const Case& c : cases) {
        // Alone, as today, and after the intro effect's 1,000 draws of each generator.
        for (int drawsBefore : {0, 1000}) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                         std::to_string(drawsBefore) + " draws before");
            // The replica is advanced as far as advanceGenerators moves kit's rand, so start.state
            // is the state init begins from.
            RandReplica start{1};
            for (int i = 0; i < drawsBefore; ++i) {
                start.next();
            }
            LogoProbe fx;
            int nextRand = -1;
            float nextFloat = -1.0f;
            // The callback returns false, so it runs for one frame only. Everything that needs GL
            // happens inside it.
            runInWindow(c.width, c.height, [&](uint32_t) {
                advanceGenerators(drawsBefore);
                fx.init();
                // The values read right after init show how far init moved each generator.
                nextRand = kit::sys::rand();
                nextFloat = kit::Rand::randFloat();
                return false;
            });
            // expectedLayout leaves kit::Rand after drawsBefore + 100 floats, the same point init
            // left it. The float check below depends on this call coming first.
            const Layout expected = expectedLayout(c.width, c.height, start.state, drawsBefore);
            EXPECT_EQ(fx.mPositions1, expected.positions1);
            EXPECT_EQ(fx.mPositions2, expected.positions2);
            EXPECT_EQ(fx.mColors, expected.colors);
            EXPECT_EQ(fx.mSizes, expected.sizes);
            // Five rand values and one float per sprite, and no others.
            RandReplica after{start.state};
            // 500 is 100 sprites times five rand draws each.
            for (int i = 0; i < 500; ++i) {
                after.next();
            }
            EXPECT_EQ(nextRand, after.next());
            // If init drew more or fewer than 100 floats, the frame's next float would differ from
            // the one drawn here.
            EXPECT_EQ(nextFloat, kit::Rand::randFloat());

            for (int i = 0; i < 100; ++i) {
                const glm::vec4 &p1 = fx.mPositions1[i], &p2 = fx.mPositions2[i], &col = fx.mColors[i];
                // r1 % w caps x at w - 1, and r2 % 64 caps y at upperTop + 63.
                EXPECT_TRUE(p1.x >= 0 && p1.x <= static_cast<float>(c.width - 1) && p1.y >= c.upperTop &&
                            p1.y <= c.upperTop + 63);
                EXPECT_TRUE(p2.x >= -64 && p2.x <= static_cast<float>(c.width - 65) && p2.y >= c.lowerTop &&
                            p2.y <= c.lowerTop + 63);
                EXPECT_EQ(p1.z, 0.0f);
                EXPECT_EQ(p1.w, 1.0f);
                // 0.25 is 64/256 and 0.9921875 is 254/256, the ends of the grey range.
                EXPECT_TRUE(col.r >= 0.25f && col.r <= 0.9921875f && col.r == col.g && col.g == col.b) << col.r;
                EXPECT_EQ(col.a, 0.0f) << "sprite " << i << " visible before any update";
                EXPECT_TRUE(fx.mSizes[i] >= 21.0f && fx.mSizes[i] <= 40.0f) << fx.mSizes[i];
            }
        }
    }
}

// Proves that the layout depends only on the generators' state, not on an earlier init of another
// effect.
TEST_F(LayoutTest, TwoInitsFromTheSameGeneratorStateGiveTheSameLayout) {
    LogoProbe first, second;
    runInWindow(640, 480, [&](uint32_t) {
        advanceGenerators(1000);
        first.init();
        advanceGenerators(1000);
        second.init();
        return false;
    });
    EXPECT_EQ(first.mPositions1, second.mPositions1);
    EXPECT_EQ(first.mPositions2, second.mPositions2);
    EXPECT_EQ(first.mColors, second.mColors);
    EXPECT_EQ(first.mSizes, second.mSizes);
}

TEST_F(LayoutTest, AfterInitTheBuffersHoldTheLayoutAndTheNoiseIsTransparentBlack) {
    LogoProbe fx;
    runInWindow(320, 240, [&](uint32_t) {
        // Checking that point size is off first shows that init is the call that turns it on.
        EXPECT_FALSE(glIsEnabled(GL_PROGRAM_POINT_SIZE)) << "switched on before the effect";
        fx.init();
        EXPECT_TRUE(glIsEnabled(GL_PROGRAM_POINT_SIZE));

        // 262144 is 256 x 256 texels times 4 RGBA8 bytes.
        EXPECT_EQ(fx.mNoiseBufferSize, 262144u);
        // The early return keeps std::count from reading through a null pointer.
        if (fx.mNoiseBuffer == nullptr) {
            ADD_FAILURE() << "no noise buffer";
            return false;
        }
        EXPECT_EQ(std::count(fx.mNoiseBuffer, fx.mNoiseBuffer + fx.mNoiseBufferSize, 0), 262144);
        for (const gl::Texture2dRef& noise : {fx.mNoiseTexA, fx.mNoiseTexB}) {
            EXPECT_EQ(noise->getSize(), glm::ivec2(256, 256));
            const std::vector<uint8_t> bytes = textureBytes(noise);
            // All 262144 bytes being zero means every channel, alpha included, is zero:
            // transparent black.
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 262144);
        }
        EXPECT_NE(fx.mNoiseTexA, fx.mNoiseTexB);

        // Sprites are stored top row first, for gl_PointCoord; the logo and the title are not.
        EXPECT_TRUE(fx.mSpriteTex0->isTopDown());
        EXPECT_TRUE(fx.mSpriteTex1->isTopDown());
        EXPECT_FALSE(fx.mLogoTex->isTopDown());
        EXPECT_FALSE(fx.mTitleTex->isTopDown());
        EXPECT_EQ(fx.mMeshBatch->getGlslProg(), gl::getStockShader(gl::ShaderDef().lambert().texture()));

        // Index b pairs each batch with its own band of positions; both bands share the colours
        // and sizes.
        const std::vector<glm::vec4>* bands[] = {&fx.mPositions1, &fx.mPositions2};
        const gl::BatchRef batches[] = {fx.mParticleBatch1, fx.mParticleBatch2};
        for (int b = 0; b < 2; ++b) {
            const gl::VboMeshRef& mesh = batches[b]->getVboMesh();
            EXPECT_EQ(batches[b]->getGlslProg(), gPointSpriteShader);
            EXPECT_EQ(mesh->getNumVertices(), 100u);
            EXPECT_EQ(mesh->getGlPrimitive(), static_cast<GLenum>(GL_POINTS));
            EXPECT_EQ(mesh->getNumIndices(), 0u);
            // `continue` skips reading buffers that the mesh does not have.
            if (mesh->getPlacements().size() != 3u) {
                ADD_FAILURE() << "not one buffer per attribute";
                continue;
            }
            // Buffer 0 holds positions, buffer 1 colours and buffer 2 sizes, as init uploaded
            // them.
            EXPECT_EQ(bufferContents<glm::vec4>(mesh->getBuffer(0), 100), *bands[b]);
            EXPECT_EQ(bufferContents<glm::vec4>(mesh->getBuffer(1), 100), fx.mColors);
            EXPECT_EQ(bufferContents<float>(mesh->getBuffer(2), 100), fx.mSizes);
        }
        EXPECT_EQ(gl::getErrorCount(), 0);
        return false;
    });
}

} // namespace
