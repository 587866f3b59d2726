// The shared programs on llvmpipe: the glow blur (a cross of 22 weighted taps summing to 1.8,
// clamp to edge) and the point-sprite program; and the linked module's length.
#include "ds/SharedData.h"
#include "app/Resources.h"
#include "tests/support/GlTestContext.h"

#include <gtest/gtest.h>

#include <map>

using namespace kit;

namespace {

// One GL context at kSize x kSize serves the whole suite. SetUp resets it before each test, and
// TearDown fails any test that leaves GL errors behind.
class SharedPrograms : public ::testing::Test {
protected:
    static constexpr int kSize = 200; // one blur step is one texel at this size

    // The context is created once for the suite, so each test depends on the reset at 564 rather
    // than on a fresh context.
    static void SetUpTestSuite() { sContext = new test::GlTestContext(kSize, kSize); }
    static void TearDownTestSuite() {
        delete sContext;
        sContext = nullptr;
    }
    void SetUp() override { sContext->reset(); }
    void TearDown() override { EXPECT_EQ(gl::getErrorCount(), 0); }

    // Draws the blur of an RGBA8 image (kSize x kSize, rows as uploaded) over the whole window.
    test::Pixels blur(const std::vector<uint8_t>& image, const ColorA& scene, bool blend) {
        // Each call compiles the blur program again. The quad covers the window in pixel units and
        // is textured from unit 0. With blend off, the window holds the program's raw output; with
        // blend on, that output is alpha-blended over the cleared scene colour.
        const auto program = gl::GlslProg::create(
            gl::GlslProg::Format().vertex(ds::kBlurVertexSource).fragment(ds::kBlurFragmentSource));
        const auto quad =
            gl::Batch::create(geom::Rect(Rectf(0.0f, 0.0f, kSize, kSize)), program, gl::Batch::AttributeMapping());
        const auto texture = gl::Texture2d::create(image.data(), GL_RGBA, kSize, kSize);
        gl::clear(scene);
        if (blend) {
            gl::enableAlphaBlending();
        }
        texture->bind(0);
        quad->draw();
        texture->unbind(0);
        // Blending is switched off again so the next draw or test starts unblended.
        gl::disableBlending();
        return sContext->readWindow();
    }

    static std::vector<uint8_t> image(glm::u8vec4 fill) {
        std::vector<uint8_t> bytes(static_cast<size_t>(kSize) * kSize * 4);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            bytes[i] = fill.r, bytes[i + 1] = fill.g, bytes[i + 2] = fill.b, bytes[i + 3] = fill.a;
        }
        return bytes;
    }
    // The byte offset is (y * kSize + x) * 4. For example, texel (100, 100) starts at byte (20000
    // + 100) * 4 = 80400.
    static void setTexel(std::vector<uint8_t>& bytes, int x, int y, glm::u8vec4 c) {
        uint8_t* p = &bytes[(static_cast<size_t>(y) * kSize + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }

    static test::GlTestContext* sContext;
};

test::GlTestContext* SharedPrograms::sContext = nullptr;

TEST_F(SharedPrograms, TransparentGlowLeavesTheSceneUnchanged) {
    // With glow alpha 0, blending keeps the scene. The scene's 0.2, 0.4 and 0.6 scale to 51, 102
    // and 153; every seventh pixel in each direction is checked.
    const test::Pixels out = blur(image({0, 0, 0, 0}), ColorA(0.2f, 0.4f, 0.6f, 1.0f), true);
    for (int y = 0; y < kSize; y += 7) {
        for (int x = 0; x < kSize; x += 7) {
            ASSERT_EQ(out.at(x, y), glm::u8vec4(51, 102, 153, 255)) << x << ", " << y;
        }
    }
}

TEST_F(SharedPrograms, AnEvenOpaqueGlowComesOutAtOnePointEightTimesItsColourClamped) {
    const struct {
        glm::u8vec4 glow, expected;
    } cases[] = {{{100, 50, 20, 255}, {180, 90, 36, 255}}, {{200, 100, 0, 255}, {255, 180, 0, 255}}};
    for (const auto& c : cases) {
        const test::Pixels out = blur(image(c.glow), ColorA(0, 0, 0, 1), false);
        // The points include a corner and an edge pixel. Because clamping to the edge repeats edge
        // texels, the 1.8 sum also holds there.
        for (const glm::ivec2 p : {glm::ivec2(100, 100), glm::ivec2(0, 0), glm::ivec2(199, 57)}) {
            const glm::u8vec4 got = out.at(p.x, p.y);
            for (int ch = 0; ch < 4; ++ch) {
                EXPECT_NEAR(got[ch], c.expected[ch], 1) << "channel " << ch << " at " << p.x << ", " << p.y;
            }
        }
    }
}

TEST_F(SharedPrograms, ASingleTexelSpreadsAsACrossOfFiveStepsWithTheWeightTable) {
    std::vector<uint8_t> bytes = image({0, 0, 0, 0});
    setTexel(bytes, 100, 100, {255, 255, 255, 255});
    const test::Pixels out = blur(bytes, ColorA(0, 0, 0, 0), false);
    // These are weights per direction by distance from the centre. Each direction sums to 0.15 + 2
    // * 0.375 = 0.9, and the two directions together give 1.8.
    const std::map<int, float> weight = {{0, 0.15f}, {1, 0.125f}, {2, 0.1f}, {3, 0.075f}, {4, 0.05f}, {5, 0.025f}};
    int lit = 0;
    glm::ivec2 centre(-1);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (out.at(x, y).r > 0) {
                ++lit;
                // Only the centre passes this threshold: 0.3 * 255 = 76.5, while the next tap
                // gives 0.125 * 255 ≈ 32.
                if (out.at(x, y).r > 70) {
                    centre = {x, y};
                }
            }
        }
    }
    EXPECT_EQ(lit, 21) << "a cross of 11 + 11 pixels sharing the centre";
    ASSERT_EQ(centre.x, 100);
    for (int k = -5; k <= 5; ++k) {
        // The centre collects its 0.15 tap from both directions.
        const float w = k == 0 ? 0.3f : weight.at(std::abs(k));
        EXPECT_NEAR(out.at(centre.x + k, centre.y).r, w * 255.0f, 1.0f) << "across, step " << k;
        // Sampling alpha down the column checks the vertical taps on a different channel from the
        // horizontal ones.
        EXPECT_NEAR(out.at(centre.x, centre.y + k).a, w * 255.0f, 1.0f) << "down, step " << k;
    }
}

TEST_F(SharedPrograms, TapsPastTheBorderReadTheEdgeTexels) {
    std::vector<uint8_t> bytes = image({0, 0, 0, 0});
    for (int y = 0; y < kSize; ++y) {
        setTexel(bytes, 0, y, {100, 100, 100, 100});
    }
    const test::Pixels out = blur(bytes, ColorA(0, 0, 0, 0), false);
    // Column 0: six taps to the left and the centre read column 0 (0.525), the vertical ones too (0.9).
    EXPECT_NEAR(out.at(0, 100).r, 100 * 1.425, 1.0);
    // Column 1: the five taps to its left all land on column 0.
    EXPECT_NEAR(out.at(1, 100).r, 100 * 0.375, 1.0);
    // Column 6's taps reach only as far left as column 1, so nothing from column 0 arrives and the
    // result is exactly 0.
    EXPECT_NEAR(out.at(6, 100).r, 0, 0.0);
}

TEST_F(SharedPrograms, APointSpriteCoversItsSizeInPixelsTintedByItsColour) {
    const auto program = gl::GlslProg::create(
        gl::GlslProg::Format().vertex(ds::kPointSpriteVertexSource).fragment(ds::kPointSpriteFragmentSource));
    const std::vector<glm::vec4> position{{50.0f, 60.0f, 0.0f, 1.0f}};
    const std::vector<glm::vec4> colour{{1.0f, 0.5f, 0.25f, 1.0f}};
    const std::vector<float> size{20.0f};
    auto mesh = gl::VboMesh::create(1, GL_POINTS,
                                    {gl::VboMesh::Layout().attrib(geom::POSITION, 4),
                                     gl::VboMesh::Layout().attrib(geom::COLOR, 4),
                                     gl::VboMesh::Layout().attrib(geom::CUSTOM_0, 1)});
    mesh->bufferAttrib(geom::POSITION, position);
    mesh->bufferAttrib(geom::COLOR, colour);
    mesh->bufferAttrib(geom::CUSTOM_0, size);
    const auto batch = gl::Batch::create(mesh, program, {{geom::CUSTOM_0, "vSize"}});
    const std::vector<uint8_t> white(4 * 4 * 4, 255);
    const auto sprite = gl::Texture2d::create(white.data(), GL_RGBA, 4, 4);
    // Enabling GL_PROGRAM_POINT_SIZE lets the vertex program's size decide how many pixels the
    // point covers.
    gl::enable(GL_PROGRAM_POINT_SIZE, true);
    gl::clear(ColorA(0, 0, 0, 1));
    sprite->bind(0);
    batch->draw();
    sprite->unbind(0);
    gl::disable(GL_PROGRAM_POINT_SIZE);
    const test::Pixels out = sContext->readWindow();
    glm::ivec2 low(kSize), high(-1);
    int covered = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const glm::u8vec4 p = out.at(x, y);
            if (p.r > 0) {
                ++covered;
                // The colour (1, 0.5, 0.25) times the white sprite gives green 127.5 and blue
                // 63.75, so values of 128 and 64 are accepted within 1.
                EXPECT_NEAR(p.g, 128, 1);
                EXPECT_NEAR(p.b, 64, 1);
                low = glm::min(low, glm::ivec2(x, y));
                high = glm::max(high, glm::ivec2(x, y));
            }
        }
    }
    // A size-20 point at (50, 60) covers 20 x 20 = 400 pixels, from (40, 50) to (59, 69).
    EXPECT_EQ(covered, 400);
    EXPECT_EQ(low, glm::ivec2(40, 50));
    EXPECT_EQ(high, glm::ivec2(59, 69));
}

TEST(LinkedModule, TheLengthHandedToThePlayerIsTheWholeModule) {
    // The linked module's size must equal the length constant handed to the player.
    EXPECT_EQ(gMusicModule_size, kMusicModuleLength);
}

} // namespace
