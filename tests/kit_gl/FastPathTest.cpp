// kit's fast paths on llvmpipe: a framebuffer's colour texture drawn as a plain copy goes as a blit, with the
// same pixels as the draw (and the draw where a blit could differ); a framebuffer's drawn area holds every
// pixel drawn since its clear, and is unknown wherever kit cannot bound what was drawn.
#include "kit/gl/gl.h"
#include "tests/support/GlTestContext.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using kit::Area;
using kit::ColorA;
using kit::Rectf;
using kit::test::GlTest;
using kit::test::Pixels;
namespace gl = kit::gl;
namespace geom = kit::geom;

namespace {

// A framebuffer whose colour holds noise in all four channels.
gl::FboRef noiseFbo(int width, int height, uint32_t seed) {
    // The framebuffer is exactly the size of the noise buffer, so the update below fills its whole
    // colour texture and no texel is left undefined.
    gl::FboRef fbo = gl::Fbo::create(width, height);
    // A fixed seed gives the same noise on every run, so a failing case fails the same way each
    // time.
    std::mt19937 random(seed);
    // Four bytes per pixel; widening to size_t before multiplying keeps, for example, 131 x 97 x 4
    // = 50828 bytes from being computed in int.
    std::vector<uint8_t> noise(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (uint8_t& v : noise)
        v = static_cast<uint8_t>(random() & 0xff);
    fbo->getColorTexture()->update(noise.data(), GL_RGBA, GL_UNSIGNED_BYTE, 0, width, height);
    return fbo;
}

struct CopyCase {
    const char* name;
    int sourceWidth, sourceHeight;
    int targetWidth, targetHeight; // 0: the window
    glm::vec2 offset;
    ColorA color;
    bool blend;
    // In the instantiated cases, blit is true only for whole-pixel offsets, an untinted colour, no
    // blending and a source that stays inside the target.
    bool blit; // whether the copy may go as a blit
};

// Lets gtest print a parameter by its name instead of dumping its bytes.
void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.name;
}

class FastPathCopy : public GlTest, public ::testing::WithParamInterface<CopyCase> {
protected:
    // Both passes of copy() switch fast paths, and one DrawnArea case turns them off, so they are
    // put back on before later tests run.
    void TearDown() override {
        gl::setFastPaths(true);
        GlTest::TearDown();
    }

    // Draws the source at the case's offset over a grey target; the target's pixels and the samples the
    // draw rasterised (none for a blit).
    Pixels copy(const CopyCase& c, const gl::FboRef& source, bool fastPaths, GLuint& samples) {
        // With fast paths off, kit draws the texture normally, which gives the reference pixels;
        // with them on, it may blit.
        gl::setFastPaths(fastPaths);
        // A null target means drawing into the window.
        gl::FboRef target = c.targetWidth > 0 ? gl::Fbo::create(c.targetWidth, c.targetHeight) : nullptr;
        const int w = target ? c.targetWidth : gl().getWidth(), h = target ? c.targetHeight : gl().getHeight();
        if (target)
            target->bindFramebuffer();
        else
            gl::Fbo::unbindFramebuffer();
        // Viewport and window matrices match the target's size, so one source texel lands on one
        // target pixel; only then can the copy equal a blit.
        gl::viewport(0, 0, w, h);
        gl::setMatricesWindow(w, h);
        // A grey background makes missed pixels or wrong alpha visible against the noise.
        gl::clear(ColorA(0.5f, 0.5f, 0.5f, 1.0f));
        gl::color(c.color);
        if (c.blend)
            gl::enableAlphaBlending();
        // GL_SAMPLES_PASSED counts rasterised samples, and a blit rasterises none, so a count of
        // zero tells a blit from a draw.
        GLuint query = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_SAMPLES_PASSED, query);
        gl::draw(source->getColorTexture(), c.offset);
        glEndQuery(GL_SAMPLES_PASSED);
        // GL_QUERY_RESULT waits until the query's count is available.
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
        glDeleteQueries(1, &query);
        // Turns blending off so the blended case cannot leak into the next pass.
        gl::disableBlending();
        // Reads before unbinding, because readBound reads whichever framebuffer is bound.
        Pixels pixels = target ? gl().readBound(w, h) : gl().readWindow();
        gl::Fbo::unbindFramebuffer();
        return pixels;
    }
};

TEST_P(FastPathCopy, GivesTheDrawsPixels) {
    const CopyCase& c = GetParam();
    const gl::FboRef source = noiseFbo(c.sourceWidth, c.sourceHeight, 7);
    GLuint fastSamples = 0, drawSamples = 0;
    const Pixels fast = copy(c, source, true, fastSamples);
    const Pixels drawn = copy(c, source, false, drawSamples);
    EXPECT_GT(drawSamples, 0u) << "the draw put nothing on the target";
    // The fast pass must blit exactly when the case allows it: a blit where the case forbids one
    // fails, and so does a draw where a blit was expected.
    EXPECT_EQ(fastSamples == 0, c.blit) << (c.blit ? "the copy was drawn, not blitted" : "the copy was blitted");
    ASSERT_EQ(fast.rgba.size(), drawn.rgba.size());
    size_t differing = 0;
    // Counts whole pixels, so a pixel whose only difference is its alpha still counts as one.
    for (size_t i = 0; i < fast.rgba.size(); i += 4)
        differing += fast.rgba[i] != drawn.rgba[i] || fast.rgba[i + 1] != drawn.rgba[i + 1] ||
                     fast.rgba[i + 2] != drawn.rgba[i + 2] || fast.rgba[i + 3] != drawn.rgba[i + 3];
    EXPECT_EQ(differing, 0u);
}

// White leaves each texel unchanged; the tinted case halves red and so must be drawn, not blitted.
const ColorA kWhite(1.0f, 1.0f, 1.0f, 1.0f);

INSTANTIATE_TEST_SUITE_P(
    Cases, FastPathCopy,
    ::testing::Values(CopyCase{"window_size_onto_the_window", 64, 64, 0, 0, {0, 0}, kWhite, false, true},
                      CopyCase{"smaller_at_an_offset", 45, 37, 0, 0, {13, 5}, kWhite, false, true},
                      CopyCase{"odd_size_into_a_framebuffer", 131, 97, 160, 120, {0, 0}, kWhite, false, true},
                      CopyCase{"into_a_framebuffer_at_an_offset", 131, 97, 160, 120, {17, 21}, kWhite, false, true},
                      CopyCase{"half_a_pixel_off", 45, 37, 0, 0, {7.5f, 3}, kWhite, false, false},
                      CopyCase{"tinted", 45, 37, 0, 0, {0, 0}, ColorA(0.5f, 1, 1, 1), false, false},
                      CopyCase{"blended", 45, 37, 0, 0, {0, 0}, kWhite, true, false},
                      CopyCase{"reaching_past_the_viewport", 64, 64, 0, 0, {8, 8}, kWhite, false, false}),
    [](const ::testing::TestParamInfo<CopyCase>& param) { return std::string(param.param.name); });

// The drawn area of a 128 x 96 framebuffer after its clear and one draw.
struct AreaCase {
    const char* name;
    std::function<void(gl::Fbo&)> draw;
    // Whether getDrawnArea should still report an area after the case's draw.
    bool known;
};

void PrintTo(const AreaCase& c, std::ostream* out) {
    *out << c.name;
}

class DrawnArea : public GlTest, public ::testing::WithParamInterface<AreaCase> {
protected:
    void TearDown() override {
        gl::setFastPaths(true);
        GlTest::TearDown();
    }
};

constexpr int kFboWidth = 128, kFboHeight = 96;

// Makes one unit equal one pixel of the 128 x 96 framebuffer, so the cases' coordinates are pixel
// coordinates.
void windowMatrices() {
    gl::setMatricesWindow(kFboWidth, kFboHeight);
}

// A camera inside a ring of cubes: some lie behind it, some beside, some ahead.
void cubesAroundTheEye() {
    kit::CameraPersp camera(kFboWidth, kFboHeight, 60.0f, 0.1f, 100.0f);
    camera.setEyePoint(glm::vec3(0.0f, 0.0f, 0.0f));
    camera.lookAt(glm::vec3(0.0f, 0.0f, -1.0f));
    gl::setMatrices(camera);
    // Depth is not tested, so every cube's pixels land whatever the drawing order.
    gl::enableDepthRead(false);
    const gl::BatchRef cube = gl::Batch::create(geom::Cube(), gl::getStockShader(gl::ShaderDef().color()));
    // Eight cubes on a ring of radius 6, every 45 degrees (0.017453292 is pi/180): d = 0 puts one
    // at z = 6 behind the eye, d = 90 one beside it at x = 6, and d = 180 one ahead at z = -6.
    for (int d = 0; d < 360; d += 45) {
        const float a = static_cast<float>(d) * 0.017453292f;
        gl::pushMatrices();
        gl::translate(6.0f * std::sin(a), 0.5f, 6.0f * std::cos(a));
        gl::scale(2.0f, 2.0f, 2.0f);
        cube->draw();
        gl::popMatrices();
    }
}

TEST_P(DrawnArea, HoldsEverythingDrawnSinceTheClear) {
    const AreaCase& c = GetParam();
    gl::FboRef fbo = gl::Fbo::create(kFboWidth, kFboHeight);
    Area area;
    // Before its first clear, a framebuffer's contents are unknown, so no drawn area can be given.
    EXPECT_FALSE(fbo->getDrawnArea(area)) << "known before any clear";
    fbo->bindFramebuffer();
    gl::viewport(0, 0, kFboWidth, kFboHeight);
    // Clears to all-zero RGBA, the value the pixel loop treats as undrawn.
    gl::clear(ColorA(0.0f, 0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(fbo->getDrawnArea(area));
    // Right after a clear, the area must be empty on at least one axis.
    EXPECT_TRUE(area.x1 >= area.x2 || area.y1 >= area.y2) << "something drawn by the clear";
    // An opaque colour, so every drawn pixel differs from the zero clear colour.
    gl::color(ColorA(1.0f, 0.5f, 0.25f, 1.0f));
    c.draw(*fbo);
    const Pixels pixels = gl().readBound(kFboWidth, kFboHeight);
    gl::Fbo::unbindFramebuffer();
    // Must match the case, so both a missing bound and an overconfident one fail.
    ASSERT_EQ(fbo->getDrawnArea(area), c.known);
    // With no bound, there is nothing to check the pixels against.
    if (!c.known)
        return;
    int drawnPixels = 0;
    for (int y = 0; y < kFboHeight; ++y)
        for (int x = 0; x < kFboWidth; ++x) {
            if (pixels.at(x, y) == glm::u8vec4(0))
                continue;
            ++drawnPixels;
            // Rows are read top first; the area counts from the bottom.
            const int row = kFboHeight - 1 - y;
            // The area is half-open: x1 <= x < x2, and the same for rows.
            EXPECT_TRUE(x >= area.x1 && x < area.x2 && row >= area.y1 && row < area.y2)
                << "pixel (" << x << ", " << row << ") lies outside the drawn area (" << area.x1 << ", " << area.y1
                << ") - (" << area.x2 << ", " << area.y2 << ")";
        }
    // Keeps a case that put nothing on screen from passing with an empty area.
    EXPECT_GT(drawnPixels, 0) << "the case drew nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnArea,
    ::testing::Values(AreaCase{"a_rectangle",
                               [](gl::Fbo&) {
                                   windowMatrices();
                                   // The fractional edges at 10.5 and 41.5 half-cover pixels, and
                                   // those pixels must still fall inside the area.
                                   gl::drawSolidRect(Rectf(10.5f, 20.0f, 30.0f, 41.5f));
                               },
                               true},
                      AreaCase{"wide_lines",
                               [](gl::Fbo&) {
                                   windowMatrices();
                                   // Seven-pixel lines spread about 3.5 pixels across their
                                   // length, past the box around their end points; the width is
                                   // reset afterwards so later draws use 1.
                                   gl::lineWidth(7.0f);
                                   gl::drawLine(glm::vec2(20.0f, 30.0f), glm::vec2(90.0f, 31.0f));
                                   gl::drawLine(glm::vec2(100.0f, 10.0f), glm::vec2(101.0f, 80.0f));
                                   gl::lineWidth(1.0f);
                               },
                               true},
                      AreaCase{"at_the_edge",
                               [](gl::Fbo&) {
                                   windowMatrices();
                                   // The rectangle reaches past the framebuffer; only the clipped
                                   // pixels inside it are checked.
                                   gl::drawSolidRect(Rectf(-20.0f, 80.0f, 40.0f, 200.0f));
                               },
                               true},
                      AreaCase{"batches_around_and_behind_the_eye", [](gl::Fbo&) { cubesAroundTheEye(); }, true},
                      AreaCase{"points_sized_by_the_program",
                               [](gl::Fbo&) {
                                   windowMatrices();
                                   // A point's size can come from the program, so kit cannot bound
                                   // it and the area must become unknown.
                                   gl::begin(GL_POINTS);
                                   gl::vertex(glm::vec2(40.0f, 40.0f));
                                   gl::end();
                               },
                               false},
                      AreaCase{"a_scissored_clear",
                               [](gl::Fbo&) {
                                   // A clear writes pixels outside kit's tracked draws; here an 8
                                   // x 8 square at (4, 4) turns white.
                                   gl::scissor(4, 4, 8, 8);
                                   gl::enable(GL_SCISSOR_TEST);
                                   gl::clear(ColorA(1.0f, 1.0f, 1.0f, 1.0f));
                                   gl::disable(GL_SCISSOR_TEST);
                               },
                               false},
                      AreaCase{"pixels_written_into_its_texture",
                               [](gl::Fbo& fbo) {
                                   // 4 x 4 RGBA pixels, 64 bytes, written into the texture at (60,
                                   // 50) without any draw.
                                   const std::vector<uint8_t> white(4 * 4 * 4, 255);
                                   fbo.getColorTexture()->update(white.data(), GL_RGBA, GL_UNSIGNED_BYTE, 0, 4, 4,
                                                                 glm::ivec2(60, 50));
                               },
                               false},
                      AreaCase{"with_the_fast_paths_off",
                               [](gl::Fbo&) {
                                   windowMatrices();
                                   // With fast paths off, the draw leaves the area unknown, even
                                   // for a plain rectangle.
                                   gl::setFastPaths(false);
                                   gl::drawSolidRect(Rectf(10.0f, 20.0f, 30.0f, 40.0f));
                               },
                               false}),
    [](const ::testing::TestParamInfo<AreaCase>& param) { return std::string(param.param.name); });

} // namespace
