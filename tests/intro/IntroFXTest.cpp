// The intro effect on llvmpipe inside kit's shell: its particles after init, the fog program drawn and
// read back, the pillar and floor textures, the beat square, the particles' motion and the cube map's
// cadence after updates, and the camera, the layers, the bars, the mirror's spin and the state left
// behind after draws. The shared resources are built as setup builds them; the tests set the music clock.
// The effect's statics (beat square, cube-map cadence, spin) start over only with the process: run each
// test in a process of its own, as ctest does.
#include "ds/Music.h"
#include "ds/SharedData.h"
#include "fx/CIntroFX.h"
#include "kit/app/App.h"
#include "kit/sys/Rand.h"
#include "tests/support/GlTestContext.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace kit;

// The members the tests look at.
struct CIntroFXProbe {
    // Keeps only a reference to the effect. The accessors return its members themselves, so a test
    // can overwrite particle data in place, as the motion test does with heights.
    explicit CIntroFXProbe(CIntroFX& effect) : fx(effect) {}
    std::vector<glm::vec4>& positions() { return fx.mPositions; }
    std::vector<glm::vec4>& colors() { return fx.mColors; }
    std::vector<float>& sizes() { return fx.mSizes; }
    std::vector<float>& orbitRadii() { return fx.mOrbitRadii; }
    const gl::BatchRef& particleBatch() { return fx.mParticleBatch; }
    const gl::GlslProgRef& fogShader() { return fx.mFogShader; }
    const gl::FboRef& pillarFbo() { return fx.mPillarFbo; }
    const gl::FboRef& floorFbo() { return fx.mFloorFbo; }
    const gl::FboCubeMapRef& cubeMapFbo() { return fx.mCubeMapFbo; }
    const CameraPersp& camera() { return fx.mCamera; }
    CIntroFX& fx;
};

namespace {

using test::Pixels;

// Runs `body` inside kit's shell, as the application's setup would, after the shared resources.
class Harness : public app::App {
public:
    explicit Harness(const std::function<void()>& body) : mBody(body) {}
    // initSharedData runs before the body, as the application's setup would. The GL error count is
    // checked after the body, and quit ends the launch once setup is done.
    void setup() override {
        initSharedData();
        mBody();
        EXPECT_EQ(gl::getErrorCount(), 0) << "OpenGL errors";
        quit();
    }

private:
    std::function<void()> mBody;
};

// The factory builds a Harness around body. The settings give the window its size and turn off the
// frame-rate limit, so frames do not wait on a timer.
void runInApp(int width, int height, const std::function<void()>& body) {
    app::launch([&] { return new Harness(body); },
                [=](app::Settings* s) {
                    s->setWindowSize(width, height);
                    s->disableFrameRate();
                },
                "intro test");
}

// Writes the music globals directly, so the effect reads a time, delta and row without any
// playback. The order is left as it stands.
void setClock(double time, double delta, int row) {
    ds::gTime = time;
    ds::gDeltaTime = delta;
    ds::gRow = row;
}

// A framebuffer's colour, row 0 at the top (drawing y = 0 in the 2-D passes), read as a texture. The
// helper waits for the rasteriser first: llvmpipe's reads need not wait for a pass into a texture that a
// pass still queued (the cube map's) samples, once another framebuffer is bound for drawing.
Pixels readColor(const gl::FboRef& fbo) {
    // Reads the colour attachment as a 2-D texture, level 0, at the framebuffer's full size.
    const GLuint texture = fbo->getColorTexture()->getId();
    return test::readTexture(GL_TEXTURE_2D, texture, GL_TEXTURE_2D, 0, fbo->getWidth(), fbo->getHeight());
}

// Depth of a framebuffer, row 0 at the top.
std::vector<float> readDepth(const gl::FboRef& fbo) {
    // glReadPixels fills rows bottom first. The loop flips them, so index y * w + x matches the
    // top-down layout of readColor. For h = 180, output row 0 comes from source row 179.
    const int w = fbo->getWidth(), h = fbo->getHeight();
    std::vector<float> bottomUp(static_cast<size_t>(w) * h), topDown(bottomUp.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo->getId());
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, bottomUp.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (int y = 0; y < h; ++y)
        std::copy_n(&bottomUp[static_cast<size_t>(h - 1 - y) * w], w, &topDown[static_cast<size_t>(y) * w]);
    return topDown;
}

// Clamps to 0..1, scales by 255 and rounds. For example 0.75 gives 191.25, which becomes 191, and
// 0.5 gives 127.5, which glm::round takes to 128.
glm::u8vec4 bytes(const glm::vec4& c) {
    return glm::u8vec4(glm::round(glm::clamp(c, 0.0f, 1.0f) * 255.0f));
}

// True only if every channel, alpha included, is within tolerance. The default of 1 absorbs an
// eight-bit rounding difference.
bool near(const glm::u8vec4& a, const glm::u8vec4& b, int tolerance = 1) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    return true;
}

std::string str(const glm::u8vec4& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + ")";
}

// The element count is the buffer's byte size divided by sizeof(T), rounded down. The whole buffer
// is read through GL_ARRAY_BUFFER, which is unbound afterwards.
template <typename T> std::vector<T> readBuffer(const gl::VboRef& vbo) {
    std::vector<T> out(vbo->getSize() / sizeof(T));
    glBindBuffer(GL_ARRAY_BUFFER, vbo->getId());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbo->getSize()), out.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
}

// The five colours init picks from with sys::rand() % 5. Each has alpha 0.5.
const glm::vec4 kPalette[5] = {{0.796f, 0.631f, 0.537f, 0.5f},
                               {0.791f, 0.759f, 0.553f, 0.5f},
                               {0.522f, 0.741f, 0.796f, 0.5f},
                               {0.662f, 0.557f, 0.744f, 0.5f},
                               {0.551f, 0.752f, 0.625f, 0.5f}};

// Reseeds both generators init draws from. Two inits after this see the same sequences, and the
// test can replay them draw for draw.
void freshGenerators() {
    Rand::randSeed(Rand::kDefaultSeed);
    sys::setRandState(1);
}

// ------------------------------------------------------------------------------------------ init

TEST(IntroInit, ParticlesComeFromBothGeneratorsInInitsOrderAndRepeatFromTheSameState) {
    // Builds the effect at a known generator state. It checks the 500 particles, then replays the
    // same draws to predict each particle, then repeats init to show the result is reproducible.
    runInApp(64, 48, [] {
        freshGenerators();
        CIntroFX fx;
        fx.init();
        CIntroFXProbe p(fx);
        ASSERT_EQ(p.positions().size(), 500u);
        ASSERT_EQ(p.colors().size(), 500u);
        ASSERT_EQ(p.sizes().size(), 500u);
        ASSERT_EQ(p.orbitRadii().size(), 500u);
        EXPECT_EQ(p.particleBatch()->getVboMesh()->getNumVertices(), 500u);

        // Four draws per particle: radius, height, then size and colour from the run-time rand.
        freshGenerators();
        int negative = 0;
        for (size_t i = 0; i < 500; ++i) {
            SCOPED_TRACE("particle " + std::to_string(i));
            const float radius = Rand::randFloat(-5.0f, 5.0f);
            const float height = Rand::randFloat(0.0f, 10.0f);
            // k is 0..249, so a size runs from 5.0 (k = 0) to 29.9 (k = 249). For example k = 100
            // gives 15.0.
            const int k = sys::rand() % 250;
            const int row = sys::rand() % 5;
            // Each particle starts on the y axis at its height with w = 1. The radius is kept
            // apart in orbitRadii, sign and all.
            ASSERT_EQ(p.positions()[i], glm::vec4(0.0f, height, 0.0f, 1.0f));
            ASSERT_EQ(p.orbitRadii()[i], radius);
            ASSERT_EQ(p.sizes()[i], static_cast<float>(k) * 0.1f + 5.0f);
            ASSERT_EQ(p.colors()[i], kPalette[row]);
            ASSERT_TRUE(height >= 0.0f && height < 10.0f);
            ASSERT_TRUE(radius >= -5.0f && radius < 5.0f);
            ASSERT_TRUE(p.sizes()[i] >= 5.0f && p.sizes()[i] <= 29.9f + 1e-5f);
            negative += radius < 0.0f;
        }
        // With radii uniform on [-5, 5), about 250 of the 500 are negative. More than 100 shows
        // the sign is not folded away.
        EXPECT_GT(negative, 100) << "negative radii are kept with their sign";

        // A second effect built after reseeding must match the first member by member.
        freshGenerators();
        CIntroFX again;
        again.init();
        CIntroFXProbe q(again);
        EXPECT_EQ(q.positions(), p.positions());
        EXPECT_EQ(q.orbitRadii(), p.orbitRadii());
        EXPECT_EQ(q.sizes(), p.sizes());
        EXPECT_EQ(q.colors(), p.colors());
    });
}

// Positions live alone in buffer 0. Colour and size are interleaved in buffer 1. The mesh draws
// points with no index buffer, and the size reaches the shader as CUSTOM_0.
TEST(IntroInit, ParticleMeshKeepsPositionsApartFromInterleavedColoursAndSizesAndFeedsVSize) {
    runInApp(64, 48, [] {
        CIntroFX fx;
        fx.init();
        CIntroFXProbe p(fx);
        const gl::VboMeshRef& mesh = p.particleBatch()->getVboMesh();
        EXPECT_EQ(mesh->getGlPrimitive(), static_cast<GLenum>(GL_POINTS));
        EXPECT_EQ(mesh->getNumIndices(), 0u);
        // The index type still reads as unsigned short even though no index buffer exists.
        EXPECT_EQ(mesh->getIndexDataType(), static_cast<GLenum>(GL_UNSIGNED_SHORT));
        EXPECT_FALSE(mesh->getIndexVbo());

        struct Expected {
            geom::Attrib attrib;
            size_t buffer, offset, stride;
        };
        // Buffer 0 has a vec4 stride of 16 bytes. Buffer 1 has 5 floats, 20 bytes, with the colour
        // at offset 0 and the size at offset 16.
        const Expected layout[] = {{geom::POSITION, 0, 0, 16}, {geom::COLOR, 1, 0, 20}, {geom::CUSTOM_0, 1, 16, 20}};
        ASSERT_EQ(mesh->getPlacements().size(), 3u);
        for (const Expected& e : layout) {
            bool found = false;
            // Each expected attribute is looked up among the placements by name. Finding none
            // fails that attribute.
            for (const gl::VboMesh::Placement& placed : mesh->getPlacements()) {
                if (placed.attrib != e.attrib)
                    continue;
                found = true;
                EXPECT_EQ(placed.buffer, e.buffer) << e.attrib;
                EXPECT_EQ(placed.offset, e.offset) << e.attrib;
                EXPECT_EQ(placed.stride, e.stride) << e.attrib;
            }
            EXPECT_TRUE(found) << e.attrib;
        }
        // Buffer 0 is dynamic because update rewrites the positions, as the motion test checks.
        // Buffer 1 is static and is never rewritten.
        EXPECT_EQ(mesh->getBuffer(0)->getUsage(), static_cast<GLenum>(GL_DYNAMIC_DRAW));
        EXPECT_EQ(mesh->getBuffer(1)->getUsage(), static_cast<GLenum>(GL_STATIC_DRAW));
        EXPECT_EQ(readBuffer<glm::vec4>(mesh->getBuffer(0)), p.positions());
        const std::vector<float> shared = readBuffer<float>(mesh->getBuffer(1));
        // Five floats per particle: four of colour, then the size.
        ASSERT_EQ(shared.size(), 500u * 5);
        for (size_t i = 0; i < 500; ++i) {
            ASSERT_EQ(glm::vec4(shared[i * 5], shared[i * 5 + 1], shared[i * 5 + 2], shared[i * 5 + 3]), p.colors()[i]);
            ASSERT_EQ(shared[i * 5 + 4], p.sizes()[i]);
        }

        // One particle at a time in the middle of a 64 x 64 target, one unit per pixel, a white sprite: it
        // covers its size in pixels (sizes with an even whole number of pixels are picked) in its colour.
        std::vector<uint8_t> white(4 * 4 * 4, 255);
        auto sprite = gl::Texture2d::create(white.data(), GL_RGBA, 4, 4);
        auto target = gl::Fbo::create(64, 64);
        gl::enable(GL_PROGRAM_POINT_SIZE); // the logo part's init does this in the demo
        int checked = 0;
        // Only the first five particles with an even whole-number size are drawn. The translate
        // puts the particle on the pixel boundary at x = 32, so a size of 10 covers exactly pixels
        // 27 to 36 of row 31.
        for (size_t i = 0; i < 500 && checked < 5; ++i) {
            const float size = p.sizes()[i];
            if (size != std::round(size) || static_cast<int>(size) % 2 != 0)
                continue;
            ++checked;
            // Each particle is drawn alone into a target cleared to opaque black, so any pixel
            // with red above 0 belongs to it.
            target->bindFramebuffer();
            gl::viewport(0, 0, 64, 64);
            gl::clear(ColorA(0, 0, 0, 1));
            gl::pushMatrices();
            gl::setProjectionMatrix(glm::ortho(-32.0f, 32.0f, -32.0f, 32.0f, -100.0f, 100.0f));
            gl::setViewMatrix(glm::mat4(1.0f));
            gl::setModelMatrix(glm::translate(glm::mat4(1.0f), -glm::vec3(p.positions()[i])));
            sprite->bind(0);
            // First vertex i, count 1: only particle i is drawn.
            p.particleBatch()->draw(static_cast<GLint>(i), 1);
            sprite->unbind(0);
            gl::popMatrices();
            const Pixels px = readColor(target);
            int covered = 0;
            for (int x = 0; x < 64; ++x)
                covered += px.at(x, 31).r > 0;
            EXPECT_EQ(covered, static_cast<int>(size)) << "particle " << i;
            EXPECT_TRUE(near(px.at(32, 31), bytes(p.colors()[i]), 1)) << "particle " << i << ": " << str(px.at(32, 31));
        }
        EXPECT_EQ(checked, 5);
        // Puts back the point-size switch and the window's framebuffer for the checks that follow.
        gl::disable(GL_PROGRAM_POINT_SIZE);
        gl::Fbo::unbindFramebuffer();
    });
}

// ---------------------------------------------------------------------------------- fog program

TEST(IntroFog, DistanceTextureAndLightingFollowTheirUniforms) {
    // Draws one quad through the fog program for each case and reads the centre pixel. Projection
    // and view are identity, and fill doubles the quad in x and y.
    runInApp(64, 48, [] {
        CIntroFX fx;
        fx.init();
        const gl::GlslProgRef fog = CIntroFXProbe(fx).fogShader();
        auto target = gl::Fbo::create(32, 32);
        auto quad = gl::Batch::create(geom::Rect(), fog);
        // All four texels are equal, so any sample gives tex.
        const std::vector<uint8_t> texel = {128, 255, 64, 128, 128, 255, 64, 128, 128, 255, 64, 128, 128, 255, 64, 128};
        auto texture = gl::Texture2d::create(texel.data(), GL_RGBA, 2, 2);
        const glm::vec4 tex(128 / 255.0f, 1.0f, 64 / 255.0f, 128 / 255.0f);
        // base reaches the shader as the current colour. fogColor is the FogColor uniform.
        const glm::vec4 base(0.8f, 0.4f, 0.2f, 0.6f), fogColor(0.1f, 0.3f, 0.9f, 0.2f);
        const glm::vec3 lightColor(1.0f, 0.5f, 0.25f);
        const glm::mat4 fill = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 2.0f, 1.0f));
        // The normal (0, 0, 1) through this matrix itself points along (0.970, 0, 0.243); through its inverse
        // transpose it would point along (0.243, 0, 0.970).
        const glm::mat4 squashed = glm::rotate(glm::scale(glm::mat4(1.0f), glm::vec3(4.0f, 2.0f, 1.0f)),
                                               glm::radians(45.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        // The model matrix is S * R. R turns (0, 0, 1) to (0.707, 0, 0.707), and S makes that
        // (2.828, 0, 0.707), of length sqrt(8.5). With the light straight ahead, the diffuse term
        // is the z part over that length, 0.2425.
        const float squashedDiffuse = 0.70710678f / std::sqrt(8.0f + 0.5f);
        // f = 0 keeps base; f = 1 gives the fog colour.
        auto fogged = [&](float f) { return glm::mix(base, fogColor, f); };
        struct Case {
            const char* name;
            int addTex, lighting;
            float distance; // from CameraEye to the clip-space position at the pixel read
            glm::vec3 lightPos;
            glm::mat4 model;
            glm::vec4 expected;
        };
        // The light at z = +100 or -100 lies in front of or behind the quad's normal (0, 0, 1).
        const glm::vec3 ahead(0.0f, 0.0f, 100.0f), behind(0.0f, 0.0f, -100.0f);
        // The fog factor is 0 up to 150 and rises linearly to 1 at 210: (180 - 150) / 60 = 0.5 and
        // (195 - 150) / 60 = 0.75, and it stays at 1 beyond 210. Only addTex 1 samples the
        // texture. lighting 2 passes the colour even with the light behind.
        const Case cases[] = {
            {"fog at 100", 0, 0, 100.0f, ahead, fill, fogged(0.0f)},
            {"fog at 150", 0, 0, 150.0f, ahead, fill, fogged(0.0f)},
            {"fog at 180: halfway", 0, 0, 180.0f, ahead, fill, fogged(0.5f)},
            {"fog at 195", 0, 0, 195.0f, ahead, fill, fogged(0.75f)},
            {"fog at 210: the fog colour", 0, 0, 210.0f, ahead, fill, fogColor},
            {"fog at 400", 0, 0, 400.0f, ahead, fill, fogColor},
            {"addTex 1 multiplies by the texture", 1, 0, 0.0f, ahead, fill, base * tex},
            {"addTex 0 ignores it", 0, 0, 0.0f, ahead, fill, base},
            {"addTex 2 ignores it", 2, 0, 0.0f, ahead, fill, base},
            {"addTex -1 ignores it", -1, 0, 0.0f, ahead, fill, base},
            {"lighting 2 passes the colour", 0, 2, 0.0f, behind, fill, base},
            {"lighting 1, light ahead", 0, 1, 0.0f, ahead, fill, base * glm::vec4(lightColor, 1.0f)},
            {"lighting 1, light behind: black, the colour's alpha", 0, 1, 0.0f, behind, fill,
             glm::vec4(0.0f, 0.0f, 0.0f, base.a)},
            {"lighting 1: normal through the model-view matrix itself", 0, 1, 0.0f, ahead, squashed,
             base * glm::vec4(lightColor * squashedDiffuse, 1.0f)},
            {"lit, textured and fogged", 1, 1, 180.0f, ahead, fill,
             glm::mix(base * tex * glm::vec4(lightColor, 1.0f), fogColor, 0.5f)},
        };
        // Texture on unit 0, target bound, matrices pushed, so popMatrices restores the caller's
        // matrices once the cases are done.
        texture->bind(0);
        target->bindFramebuffer();
        gl::viewport(0, 0, 32, 32);
        gl::pushMatrices();
        gl::setProjectionMatrix(glm::mat4(1.0f));
        gl::setViewMatrix(glm::mat4(1.0f));
        for (const Case& c : cases) {
            // Every uniform is set in every case, so no case depends on what the one before left.
            fog->uniform("addTex", c.addTex);
            fog->uniform("lighting", c.lighting);
            fog->uniform("CameraEye", glm::vec4(0.0f, 0.0f, c.distance, 1.0f));
            fog->uniform("FogColor", fogColor);
            fog->uniform("LightPos", c.lightPos);
            fog->uniform("LightColor", lightColor);
            gl::setModelMatrix(c.model);
            gl::color(ColorA(base));
            // Cleared to transparent black each time, so the pixel read holds only this case's
            // draw.
            gl::clear(ColorA(0, 0, 0, 0));
            quad->draw();
            const glm::u8vec4 got = readColor(target).at(16, 16);
            // A tolerance of 2 allows for rounding through the shader on top of the conversion to
            // bytes.
            EXPECT_TRUE(near(got, bytes(c.expected), 2))
                << c.name << ": got " << str(got) << ", expected " << str(bytes(c.expected));
        }
        gl::popMatrices();
        gl::Fbo::unbindFramebuffer();
        texture->unbind(0);
    });
}

// ---------------------------------------------------------------------------------------- update

const glm::u8vec4 kPillarGround = bytes({0.2f, 0.2f, 0.3f, 1.0f});
// Colours the update's textures are drawn in, as bytes. kFrame and kLight are the same value.
const glm::u8vec4 kFrame = bytes({0.5f, 0.5f, 1.0f, 1.0f});
const glm::u8vec4 kGreen = bytes({0.25f, 1.0f, 0.5f, 1.0f});
const glm::u8vec4 kFloorGround = bytes({0.1f, 0.1f, 0.2f, 1.0f});
const glm::u8vec4 kDark = bytes({0.15f, 0.25f, 0.75f, 1.0f});
const glm::u8vec4 kLight = bytes({0.5f, 0.5f, 1.0f, 1.0f});
const glm::u8vec4 kWhite(255, 255, 255, 255);

struct PixelCase {
    int x, y;
    glm::u8vec4 expected;
    const char* what;
};

// Checks each listed pixel to within 1 per channel and names the feature and its coordinates on
// failure.
void expectPixels(const Pixels& p, const std::vector<PixelCase>& cases) {
    for (const PixelCase& c : cases)
        EXPECT_TRUE(near(p.at(c.x, c.y), c.expected))
            << c.what << " at (" << c.x << ", " << c.y << "): " << str(p.at(c.x, c.y)) << ", expected "
            << str(c.expected);
}

TEST(IntroUpdate, PillarAndFloorTexturesHoldTheirLinesSpritesAndSquares) {
    runInApp(64, 48, [] {
        CIntroFX fx;
        fx.init();
        CIntroFXProbe p(fx);
        // Time 3.0 gives the pulse 0.75 that the lines below expect, one update with a 60 Hz delta
        // and row 0.
        setClock(3.0, 1.0 / 60.0, 0); // the pulse is |sin 30 deg| / 2 + 1/2 = 0.75
        fx.update();
        const glm::u8vec4 pulse = bytes({0.75f, 0.75f, 1.0f, 1.0f});

        // Spine from x 28 to 35 with its pulsing pair at 31 and 32. Rungs 8 pixels high, the top
        // one from y 12 to 19. Green lines at x 6 to 9 and 54 to 57, ending before y 26 and after
        // y 230.
        const Pixels pillar = readColor(p.pillarFbo());
        expectPixels(pillar, {
                                 {27, 80, kPillarGround, "left of the spine"},
                                 {28, 80, kFrame, "spine, 8 pixels"},
                                 {30, 80, kFrame, "spine"},
                                 {31, 80, pulse, "pulsing line, 2 pixels"},
                                 {32, 80, pulse, "pulsing line"},
                                 {33, 80, kFrame, "spine"},
                                 {35, 80, kFrame, "spine"},
                                 {36, 80, kPillarGround, "right of the spine"},
                                 {20, 11, kPillarGround, "above the top rung"},
                                 {20, 12, kFrame, "top rung"},
                                 {20, 15, pulse, "top rung's pulsing line"},
                                 {20, 16, pulse, "top rung's pulsing line"},
                                 {20, 19, kFrame, "top rung"},
                                 {20, 20, kPillarGround, "below the top rung"},
                                 {20, 236, kFrame, "bottom rung"},
                                 {20, 240, pulse, "bottom rung's pulsing line"},
                                 {20, 244, kPillarGround, "below the bottom rung"},
                                 {5, 100, kPillarGround, "left of the left green line"},
                                 {6, 100, kGreen, "left green line, 4 pixels"},
                                 {9, 100, kGreen, "left green line"},
                                 {10, 100, kPillarGround, "right of the left green line"},
                                 {54, 100, kGreen, "right green line"},
                                 {57, 100, kGreen, "right green line"},
                                 {8, 26, kPillarGround, "above the green line's end"},
                                 {8, 230, kPillarGround, "below the green line's end"},
                             });
        // Three equal sprites one below the other, from y 112 to 160 between x 16 and 48; the spine runs
        // through them.
        int lit = 0;
        // x 28 to 35 is skipped because the spine crosses the sprites there.
        for (int x = 16; x < 48; ++x) {
            if (x >= 28 && x < 36)
                continue;
            // Rows just above and below the band the three sprites fill, from y 112 to 159.
            for (int y : {104, 111, 160, 167})
                EXPECT_TRUE(near(pillar.at(x, y), kPillarGround))
                    << "outside the sprites at (" << x << ", " << y << ")";
            // Each pixel of the first sprite must equal the pixels 16 and 32 rows below it, so the
            // three sprites are identical.
            for (int y = 112; y < 128; ++y) {
                EXPECT_EQ(pillar.at(x, y), pillar.at(x, y + 16)) << x << ", " << y;
                EXPECT_EQ(pillar.at(x, y), pillar.at(x, y + 32)) << x << ", " << y;
                lit += !near(pillar.at(x, y), kPillarGround);
            }
        }
        EXPECT_GT(lit, 100) << "the sprites are there";
        // Columns 14, 15, 48 and 49 border the sprites on either side and stay at the ground
        // colour.
        for (int y = 100; y < 170; ++y)
            for (int x : {14, 15, 48, 49})
                EXPECT_TRUE(near(pillar.at(x, y), kPillarGround)) << "beside the sprites at (" << x << ", " << y << ")";

        // Squares 4 pixels wide, 2-pixel light lines inside, the outermost centred on (16, 16, 496, 496); the
        // beat square stepped at once from half-side 8 to 24.
        const Pixels floor = readColor(p.floorFbo());
        // Each square is a 4-pixel dark band holding a 2-pixel light line. The outermost square's
        // line is at 15 and 16, the next square's at 31, and the centre holds a square with no
        // extent. The beat square's white band runs from 230 to 233 and reaches 281 on the right.
        expectPixels(floor, {
                                {5, 100, kFloorGround, "no square for c = 512"},
                                {13, 100, kFloorGround, "outside the outermost square"},
                                {14, 100, kDark, "outermost square, left edge"},
                                {15, 100, kLight, "outermost square, light line"},
                                {16, 100, kLight, "outermost square, light line"},
                                {17, 100, kDark, "outermost square"},
                                {18, 100, kFloorGround, "between the squares"},
                                {100, 13, kFloorGround, "above the outermost square"},
                                {100, 14, kDark, "outermost square, top edge"},
                                {100, 16, kLight, "outermost square, top edge"},
                                {497, 100, kDark, "outermost square, right edge"},
                                {498, 100, kFloorGround, "outside the outermost square"},
                                {100, 497, kDark, "outermost square, bottom edge"},
                                {100, 498, kFloorGround, "below the outermost square"},
                                {30, 100, kDark, "second square"},
                                {31, 100, kLight, "second square"},
                                {254, 254, kDark, "the square of no extent at the centre"},
                                {255, 255, kLight, "the square of no extent at the centre"},
                                {253, 253, kFloorGround, "around the centre"},
                                {229, 256, kFloorGround, "outside the beat square"},
                                {230, 256, kWhite, "beat square, half-side 24"},
                                {233, 256, kWhite, "beat square"},
                                {234, 256, kFloorGround, "inside the beat square"},
                                {281, 256, kWhite, "beat square, right edge"},
                                {256, 230, kWhite, "beat square, top edge"},
                            });
    });
}

// Half the side of the white square on the floor texture, from its band on the middle row.
int beatSquareHalf(const Pixels& floor) {
    for (int x = 253; x >= 0; --x)
        if (floor.at(x, 256) == kWhite)
            return 257 - x;
    return -1;
}

TEST(IntroUpdate, BeatSquareStepsOncePerFourRowsAfterARowOfRemainderThree) {
    struct Step {
        int row, half;
    };
    // The half-side steps by 16 on a row of remainder 0 only after a row of remainder 3 has been
    // seen. Rows of remainder 1 or 2 keep it armed. The first update steps whatever the row.
    std::vector<Step> steps = {
        {0, 24},  {0, 24},  {1, 24},  {2, 24},  {3, 24},  {4, 40},  // the first update steps at once
        {5, 40},  {6, 40},  {8, 40},  {9, 40},  {11, 40}, {12, 56}, // no row 7 seen: no step at row 8
        {15, 56}, {17, 56}, {18, 56}, {20, 72},                     // armed, rows 1 and 2 keep it armed
    };
    // Ten more steps, each a row 3 then a row 0, take the half-side from 88 to 232 in 16s.
    for (int half = 88; half <= 232; half += 16)
        steps.insert(steps.end(), {{3, half - 16}, {0, half}});
    steps.insert(steps.end(), {{3, 232}, {4, 248}, {7, 248}, {8, 8}, {11, 8}, {12, 24}}); // 248 wraps to 8
    runInApp(64, 48, [&] {
        CIntroFX fx;
        fx.init();
        CIntroFXProbe p(fx);
        double t = 0.0;
        for (size_t i = 0; i < steps.size(); ++i) {
            // Time moves 0.1 per update. Only the row decides the steps.
            setClock(t += 0.1, 0.1, steps[i].row);
            fx.update();
            // ASSERT stops at the first wrong half-side, so one missed step does not fail every
            // later one.
            ASSERT_EQ(beatSquareHalf(readColor(p.floorFbo())), steps[i].half)
                << "update " << i + 1 << " at row " << steps[i].row;
        }
    });
}

// Overwrites the first five heights, runs one update at t = 7 with a delta of 0.5, and checks the
// rise, the orbit and which buffer was uploaded.
TEST(IntroUpdate, ParticlesOrbitRiseAndStartAgainAtTwelveAndOnlyPositionsAreUploaded) {
    runInApp(64, 48, [] {
        CIntroFX fx;
        fx.init();
        CIntroFXProbe p(fx);
        const gl::VboMeshRef& mesh = p.particleBatch()->getVboMesh();
        const std::vector<float> colorsAndSizes = readBuffer<float>(mesh->getBuffer(1));
        struct Case {
            float height, after;
        };
        // dt = 0.5 s: each particle rises 0.25.
        const Case cases[] = {{5.0f, 5.25f}, {11.7f, 11.95f}, {11.75f, 0.0f}, {11.9f, 0.0f}, {0.0f, 0.25f}};
        const size_t count = sizeof(cases) / sizeof(cases[0]);
        for (size_t j = 0; j < count; ++j)
            p.positions()[j].y = cases[j].height;
        const double t = 7.0;
        setClock(t, 0.5, 0);
        fx.update();
        for (size_t j = 0; j < count; ++j)
            EXPECT_FLOAT_EQ(p.positions()[j].y, cases[j].after) << "from height " << cases[j].height;
        // The orbit angle is 25 degrees per second: t = 7 gives 175 degrees, about 3.054 rad.
        // Particle j adds j radians. x is sin and z is cos of that phase times the signed radius.
        const double a = t * 25.0 * 3.141592653589793 / 180.0;
        for (size_t j : {0, 1, 2, 250, 499}) {
            const double phase = a + static_cast<double>(j), r = p.orbitRadii()[j];
            EXPECT_NEAR(p.positions()[j].x, std::sin(phase) * r, 1e-4) << j;
            EXPECT_NEAR(p.positions()[j].z, std::cos(phase) * r, 1e-4) << j;
            EXPECT_EQ(p.positions()[j].w, 1.0f) << j;
        }
        // Buffer 0 now holds the updated positions. Buffer 1 matches its read from before the
        // update.
        EXPECT_EQ(readBuffer<glm::vec4>(mesh->getBuffer(0)), p.positions()) << "positions uploaded";
        EXPECT_EQ(readBuffer<float>(mesh->getBuffer(1)), colorsAndSizes) << "colours and sizes untouched";
    });
}

// Before each update all six faces are cleared to magenta. Afterwards the centre of each face must
// be something else on updates 1, 3 and 5, and still magenta on 2, 4 and 6.
TEST(IntroUpdate, CubeMapIsRedrawnOnTheFirstThirdAndFifthUpdatesOnly) {
    runInApp(64, 48, [] {
        CIntroFX fx;
        fx.init();
        const gl::FboCubeMapRef cube = CIntroFXProbe(fx).cubeMapFbo();
        const GLuint cubeTexture = cube->getTextureCubeMap()->getId();
        auto faceCentre = [&](GLenum face) {
            // Reads the whole 1024 x 1024 face and keeps its centre pixel.
            return test::readTexture(GL_TEXTURE_CUBE_MAP, cubeTexture, face, 0, 1024, 1024).at(512, 512);
        };
        const glm::u8vec4 marker(255, 0, 255, 255);
        for (int update = 1; update <= 6; ++update) {
            // The six face enums are consecutive from POSITIVE_X to NEGATIVE_Z, so ++ walks all of
            // them.
            for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
                cube->bindFramebufferFace(face);
                gl::viewport(0, 0, 1024, 1024);
                gl::clear(ColorA(1, 0, 1, 1));
            }
            // The window's framebuffer is bound again before the update, as a frame would have it.
            gl::Fbo::unbindFramebuffer();
            setClock(0.1 * update, 0.1, 0);
            fx.update();
            for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face)
                EXPECT_EQ(faceCentre(face) != marker, update % 2 == 1)
                    << "update " << update << ", face " << face - GL_TEXTURE_CUBE_MAP_POSITIVE_X;
        }
    });
}

// The GL state that an update or a draw leaves behind for the steps after it.
struct LeftState {
    // The -1 and false defaults show up in a failure if a field was never read.
    GLint framebuffer = -1;
    glm::ivec4 viewport{-1};
    bool blend = false;
    GLint blendSrc = 0, blendDst = 0;
    bool depthTest = false, depthWrite = false;
    float lineWidth = 0.0f;
    ColorA color;
    GLint addTex = -1, lighting = -1;
    GLint texture2d = -1, textureCube = -1;
    bool matricesKept = false;
};

// Reads the live GL state. The fog switches come from the program itself. matricesKept compares
// kit's current matrices with those taken before the pass.
LeftState captureState(const gl::GlslProgRef& fog, const glm::mat4 (&before)[3]) {
    LeftState s;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.framebuffer);
    glGetIntegerv(GL_VIEWPORT, &s.viewport[0]);
    s.blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blendDst);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    s.depthWrite = mask == GL_TRUE;
    glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
    s.color = gl::context()->getCurrentColor();
    glGetUniformiv(fog->getHandle(), fog->getUniformLocation("addTex"), &s.addTex);
    glGetUniformiv(fog->getHandle(), fog->getUniformLocation("lighting"), &s.lighting);
    // The binding queries report the active unit, so unit 0 is made active first. It stays active
    // afterwards.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture2d);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &s.textureCube);
    s.matricesKept =
        gl::getModelMatrix() == before[0] && gl::getViewMatrix() == before[1] && gl::getProjectionMatrix() == before[2];
    return s;
}

// What every pass must leave behind: the window's framebuffer, blending off with the additive factors
// left in place, nothing on unit 0 and the matrices as they were; the rest as given.
LeftState promised(const glm::ivec4& viewport, bool depth, float lineWidth, const ColorA& color, GLint addTex,
                   GLint lighting) {
    // Blending is off but its factors stay at source alpha and one. The depth test and depth
    // writes are both on or both off, as given.
    LeftState s;
    s.framebuffer = 0;
    s.viewport = viewport;
    s.blend = false;
    s.blendSrc = GL_SRC_ALPHA;
    s.blendDst = GL_ONE;
    s.depthTest = s.depthWrite = depth;
    s.lineWidth = lineWidth;
    s.color = color;
    s.addTex = addTex;
    s.lighting = lighting;
    s.texture2d = s.textureCube = 0;
    s.matricesKept = true;
    return s;
}

// Compares field by field so a failure names the exact piece of state. Colours are compared as
// vec4.
void expectState(const LeftState& got, const LeftState& want, const std::string& when) {
    EXPECT_EQ(got.framebuffer, want.framebuffer) << when << ": framebuffer";
    EXPECT_EQ(got.viewport, want.viewport) << when << ": viewport";
    EXPECT_EQ(got.blend, want.blend) << when << ": blending";
    EXPECT_EQ(got.blendSrc, want.blendSrc) << when << ": blend source factor";
    EXPECT_EQ(got.blendDst, want.blendDst) << when << ": blend destination factor";
    EXPECT_EQ(got.depthTest, want.depthTest) << when << ": depth test";
    EXPECT_EQ(got.depthWrite, want.depthWrite) << when << ": depth writes";
    EXPECT_EQ(got.lineWidth, want.lineWidth) << when << ": line width";
    EXPECT_EQ(glm::vec4(got.color), glm::vec4(want.color)) << when << ": current colour";
    EXPECT_EQ(got.addTex, want.addTex) << when << ": addTex";
    EXPECT_EQ(got.lighting, want.lighting) << when << ": lighting";
    EXPECT_EQ(got.texture2d, want.texture2d) << when << ": 2-D texture on unit 0";
    EXPECT_EQ(got.textureCube, want.textureCube) << when << ": cube map on unit 0";
    EXPECT_EQ(got.matricesKept, want.matricesKept) << when << ": matrices";
}

TEST(IntroUpdate, LeavesTheStateThePartListsWithAndWithoutTheCubeMapPass) {
    runInApp(64, 48, [] {
        CIntroFX fx;
        fx.init();
        const gl::GlslProgRef fog = CIntroFXProbe(fx).fogShader();
        // After the cube-map pass the viewport is left at the 1024 face size, with depth on, line
        // width 1, red as the colour and both fog switches at 1.
        const LeftState withCube = promised({0, 0, 1024, 1024}, true, 1.0f, ColorA(1, 0, 0, 1), 1, 1);
        // addTex and lighting as the last draw left them.
        const LeftState skipped = promised({0, 0, 512, 512}, false, 4.0f, ColorA(1, 1, 1, 1), 7, 9);

        // Update 1 draws the cube map and update 2 does not, so each expected state is met once.
        for (int update = 1; update <= 2; ++update) {
            // A frame's starting state unlike the one expected, and matrices the update must put back.
            gl::enableAlphaBlending();
            gl::disableDepthRead();
            gl::enableDepthWrite();
            gl::lineWidth(3.0f);
            gl::color(ColorA(0.3f, 0.3f, 0.3f, 0.3f));
            fog->uniform("addTex", 7);
            fog->uniform("lighting", 9);
            gl::setMatricesWindow(64, 48);
            gl::translate(3.0f, 4.0f, 5.0f);
            // The matrices are taken after the translate, so the update must hand back exactly
            // these.
            const glm::mat4 before[3] = {gl::getModelMatrix(), gl::getViewMatrix(), gl::getProjectionMatrix()};
            setClock(0.1 * update, 0.1, 0);
            // 11 + 63 + 120 = 194 draws with the cube map, and 11 + 63 = 74 without it.
            const uint64_t draws = gl::context()->getDrawCallCount();
            fx.update();
            // 11 draws for the pillar texture, 63 for the floor's, 6 x 14 + 12 + 24 for the cube map.
            EXPECT_EQ(gl::context()->getDrawCallCount() - draws, update == 1 ? 194u : 74u) << "update " << update;
            expectState(captureState(fog, before), update == 1 ? withCube : skipped,
                        update == 1 ? "after the cube-map pass" : "after an update without it");
        }
    });
}

// ------------------------------------------------------------------------------------------ draw

TEST(IntroDraw, CameraSwingsWithPlayTimeAndTheFogUniformsFollowIt) {
    // After one update and draw at t = 45, the camera must stand at (-25, 15, -26) looking at (25,
    // 10, 26). It has a 60-degree field of view and the window's 64 : 48 aspect.
    runInApp(64, 48, [] {
        CIntroFX fx;
        fx.init();
        CIntroFXProbe p(fx);
        setClock(45.0, 1.0 / 60.0, 0);
        fx.update();
        fx.draw();
        const CameraPersp& camera = p.camera();
        EXPECT_NEAR(camera.getEyePoint().x, -25.0f, 1e-4f);
        EXPECT_NEAR(camera.getEyePoint().y, 15.0f, 1e-4f);
        EXPECT_NEAR(camera.getEyePoint().z, -26.0f, 1e-4f);
        // The view direction must equal the unit vector from the eye to that target.
        const glm::vec3 toTarget = glm::normalize(glm::vec3(25.0f, 10.0f, 26.0f) - glm::vec3(-25.0f, 15.0f, -26.0f));
        EXPECT_NEAR(glm::length(camera.getViewDirection() - toTarget), 0.0f, 1e-5f);
        EXPECT_EQ(camera.getWorldUp(), glm::vec3(0, 1, 0));
        EXPECT_FLOAT_EQ(camera.getFov(), 60.0f);
        EXPECT_FLOAT_EQ(camera.getAspectRatio(), 64.0f / 48.0f);

        const gl::GlslProgRef& fog = p.fogShader();
        // Starts at -1 so components the uniform does not fill stand out. A vec3 uniform writes
        // only three floats, which is why LightPos and LightColor are compared as vec3.
        auto uniform = [&](const char* name) {
            glm::vec4 v(-1.0f);
            glGetUniformfv(fog->getHandle(), fog->getUniformLocation(name), &v[0]);
            return v;
        };
        const glm::vec4 eye = uniform("CameraEye");
        EXPECT_NEAR(glm::length(eye - glm::vec4(-25.0f, 15.0f, -26.0f, 1.0f)), 0.0f, 1e-4f);
        EXPECT_EQ(uniform("FogColor"), glm::vec4(0.0125f, 0.025f, 0.1f, 1.0f));
        EXPECT_EQ(glm::vec3(uniform("LightPos")), glm::vec3(0.0f));
        EXPECT_EQ(glm::vec3(uniform("LightColor")), glm::vec3(1.0f));
    });
}

// gFbo[0] is the scene layer and gFbo[1] the glow layer. Pixels whose depth stays at 1.0 are those
// nothing was drawn on with depth.
TEST(IntroDraw, SceneBackgroundIsTheFogColourAndTheGlowIsTransparentWhereNothingIsDrawn) {
    runInApp(320, 180, [] {
        CIntroFX fx;
        fx.init();
        // Sprite sizes from the vertex shader need this switch, as in the mesh test.
        gl::enable(GL_PROGRAM_POINT_SIZE);
        setClock(45.0, 1.0 / 60.0, 0);
        fx.update();
        fx.draw();
        const glm::u8vec4 fogColor = bytes({0.0125f, 0.025f, 0.1f, 1.0f});

        const Pixels scene = readColor(gFbo[0]);
        // Index i maps to pixel (i % 320, i / 320), the same top-down order readColor uses.
        const std::vector<float> sceneDepth = readDepth(gFbo[0]);
        size_t background = 0, fogColored = 0;
        for (size_t i = 0; i < sceneDepth.size(); ++i) {
            if (sceneDepth[i] < 1.0f)
                continue;
            ++background;
            fogColored += near(scene.at(static_cast<int>(i % 320), static_cast<int>(i / 320)), fogColor);
        }
        // More than 2 % of the scene must be background, and at least nine tenths of it exactly
        // the fog colour.
        EXPECT_GT(background, sceneDepth.size() / 50) << "some background shows";
        // Sprites are added over the background without writing depth; everything else there is clear.
        EXPECT_GT(fogColored, background * 9 / 10);

        const Pixels glow = readColor(gFbo[1]);
        const std::vector<float> glowDepth = readDepth(gFbo[1]);
        size_t drawn = 0;
        for (size_t i = 0; i < glowDepth.size(); ++i) {
            // On the glow layer every pixel left at depth 1.0 must be fully transparent black, and
            // more than 1000 pixels must carry drawn depth.
            const glm::u8vec4 px = glow.at(static_cast<int>(i % 320), static_cast<int>(i / 320));
            if (glowDepth[i] < 1.0f)
                ++drawn;
            else
                ASSERT_EQ(px, glm::u8vec4(0)) << "at " << i % 320 << ", " << i / 320;
        }
        EXPECT_GT(drawn, 1000u);
        gl::disable(GL_PROGRAM_POINT_SIZE);
    });
}

// Stand-ins the tests set before init: a mirror program showing its model matrix (not interpolated:
// the mesh's many tiny triangles bend even a constant by a level or two), and a rainbow that adds
// nothing, so that the glow layer holds only the bars, the icosahedra and the mirror's matrix.
const char* const kMatrixVertexSource = R"(#version 150
uniform mat4 ciModelViewProjection;
uniform mat4 ciModelMatrix;
in vec4 ciPosition;
flat out vec4 vColor;
void main() {
    gl_Position = ciModelViewProjection * ciPosition;
    vColor = vec4(ciModelMatrix[0].xyz / 6.0 + 0.5, ciModelMatrix[3].y / 20.0);
})";
// With the vertex source above, each component c of the model matrix's first column becomes c / 6
// + 0.5, so -3..3 fills 0..1. The translation's y over 20 becomes alpha: a model at height 10
// gives 0.5, byte 128, which the spin test searches for.
const char* const kMatrixFragmentSource = R"(#version 150
flat in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; })";

// Replaces the shared mirror program and rainbow texture, so it must run before init. The rainbow
// is a single transparent black texel.
void useProbeMirror() {
    gEnvMapShader = gl::GlslProg::create(
        gl::GlslProg::Format().vertex(kMatrixVertexSource).fragment(kMatrixFragmentSource).label("matrix probe"));
    const uint8_t nothing[4] = {0, 0, 0, 0};
    gRainbowTex = gl::Texture2d::create(nothing, GL_RGBA, 1, 1);
}

// The bars stand at 15, 45, ... 345 degrees and at heights 10 and 15, 24 in all. Each lies 80 from
// the centre, is turned by its angle about y and runs from -15 to 15 along its local x.
TEST(IntroDraw, ThereAreExactlyTwentyFourBarsAndNoneAtAPillarsAngle) {
    const int w = 640, h = 360;
    runInApp(w, h, [&] {
        useProbeMirror();
        CIntroFX fx;
        fx.init();
        CIntroFXProbe p(fx);
        setClock(10.0, 1.0 / 60.0, 0);
        const uint64_t draws = gl::context()->getDrawCallCount();
        fx.draw();
        // 35 batch draws and 24 line draws, one for each bar.
        EXPECT_EQ(gl::context()->getDrawCallCount() - draws, 35u + 24u) << "35 batch draws and 24 lines";
        const Pixels glow = readColor(gFbo[1]);
        auto isRed = [](const glm::u8vec4& c) { return c.r > 200 && c.g < 50 && c.b < 50; };

        // The camera is read after draw, so this is the view and projection the frame used.
        const glm::mat4 viewProjection = p.camera().getProjectionMatrix() * p.camera().getViewMatrix();
        // Divides by w and maps NDC to window pixels with y flipped, so row 0 is at the top. NDC
        // (0, 0) lands at (320, 180).
        auto toPixels = [&](const glm::vec4& clip) {
            const glm::vec2 ndc = glm::vec2(clip) / clip.w;
            return glm::vec2((ndc.x + 1.0f) * 0.5f * w, (1.0f - ndc.y) * 0.5f * h);
        };
        // In front of the camera (w above 0.1) and more than 3 pixels inside every edge.
        auto onLayer = [&](const glm::vec4& clip) {
            const glm::vec2 px = toPixels(clip);
            return clip.w > 0.1f && px.x > 3 && px.y > 3 && px.x < w - 3 && px.y < h - 3;
        };
        // The 24 bars as segments in window pixels, cut where they pass behind the camera.
        std::vector<std::pair<glm::vec2, glm::vec2>> bars;
        int visible = 0;
        for (int d = 15; d < 360; d += 30) {
            const float a = glm::radians(static_cast<float>(d));
            for (float y : {10.0f, 15.0f}) {
                const glm::mat4 m =
                    glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(80 * std::sin(a), y, 80 * std::cos(a))), a,
                                glm::vec3(0, 1, 0));
                const glm::vec4 from = viewProjection * m * glm::vec4(-15, 0, 0, 1);
                const glm::vec4 to = viewProjection * m * glm::vec4(15, 0, 0, 1);
                // A bar with one end at w below 0.1 is cut where w reaches 0.1. For from.w = -0.9
                // and to.w = 1.1 the cut is 1.0 / 2.0 = 0.5. A bar wholly behind is left out.
                if (from.w > 0.1f || to.w > 0.1f) {
                    const float cut = (0.1f - from.w) / (to.w - from.w);
                    bars.emplace_back(toPixels(from.w > 0.1f ? from : glm::mix(from, to, cut)),
                                      toPixels(to.w > 0.1f ? to : glm::mix(from, to, cut)));
                }
                // A bar wholly on the layer is red along its length but where something stands before it.
                if (!onLayer(from) || !onLayer(to))
                    continue;
                ++visible;
                int red = 0;
                // Fifteen points spaced along the bar, mixed in clip space before the divide so
                // they follow the perspective. At least 12 red allows for things standing in
                // front.
                for (int k = 1; k < 16; ++k) {
                    const glm::vec2 q = toPixels(glm::mix(from, to, static_cast<float>(k) / 16.0f));
                    red += isRed(glow.at(static_cast<int>(q.x), static_cast<int>(q.y)));
                }
                EXPECT_GE(red, 12) << "bar at " << d << " degrees, height " << y;
            }
        }
        // At least 6 of the 24 must lie wholly on the layer.
        EXPECT_GE(visible, 6);
        // Every red pixel lies on one of the 24.
        auto distanceToSegment = [](glm::vec2 q, glm::vec2 a, glm::vec2 b) {
            const float t = glm::clamp(glm::dot(q - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
            return glm::length(q - glm::mix(a, b, t));
        };
        int strays = 0, red = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!isRed(glow.at(x, y)))
                    continue;
                ++red;
                bool onBar = false;
                for (const auto& [a, b] : bars)
                    onBar = onBar || distanceToSegment({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}, a,
                                                       b) < 4.0f;
                strays += !onBar;
            }
        }
        EXPECT_GT(red, 0);
        EXPECT_EQ(strays, 0) << "red pixels off the expected bars";
    });
}

// Five frames 0.25 s apart. The first draw shows spin 0, and each later one adds a quarter radian
// per second times 0.25, so 0.0625 per frame.
TEST(IntroDraw, MirrorAndShellStandUnturnedOnTheFirstFrameAndTurnAQuarterRadianPerSecond) {
    runInApp(320, 180, [] {
        useProbeMirror();
        CIntroFX fx;
        fx.init();
        // The mirror's pixels carry the model matrix's first column and 10/20 as alpha; dt = 1/4 s a frame.
        auto mirrorColumn = [] {
            const Pixels glow = readColor(gFbo[1]);
            for (int y = 0; y < glow.height; ++y)
                for (int x = 0; x < glow.width; ++x)
                    if (std::abs(int(glow.at(x, y).a) - 128) <= 1)
                        return glow.at(x, y);
            return glm::u8vec4(0);
        };
        // Rebuilds the mirror's matrix: translate to height 10, turn by spin about x, then y, then
        // z, then scale by 3. Its first column is encoded as the probe shader does, with alpha
        // 0.5.
        auto expectedColumn = [](float spin) {
            glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(0, 10, 0));
            m = glm::rotate(m, spin, glm::vec3(1, 0, 0));
            m = glm::rotate(m, spin, glm::vec3(0, 1, 0));
            m = glm::rotate(m, spin, glm::vec3(0, 0, 1));
            m = glm::scale(m, glm::vec3(3.0f));
            return bytes(glm::vec4(glm::vec3(m[0]) / 6.0f + 0.5f, 0.5f));
        };
        const float spinAtFrame[] = {0.0f, 0.0625f, 0.125f, 0.1875f, 0.25f};
        for (int frame = 0; frame < 5; ++frame) {
            // Time 30 plus 0.25 per frame with a delta of 0.25.
            setClock(30.0 + 0.25 * frame, 0.25, 0);
            fx.update();
            fx.draw();
            const glm::u8vec4 got = mirrorColumn(), want = expectedColumn(spinAtFrame[frame]);
            EXPECT_TRUE(near(got, want, 1)) << "frame " << frame + 1 << ": " << str(got) << ", expected " << str(want);
        }
    });
}

TEST(IntroDraw, LeavesTheStateTheCompositeExpects) {
    runInApp(64, 48, [] {
        CIntroFX fx;
        fx.init();
        const gl::GlslProgRef fog = CIntroFXProbe(fx).fogShader();
        const LeftState want = promised({0, 0, 64, 48}, true, 1.0f, ColorA(0.5f, 0.5f, 0.5f, 1.0f), 1, 1);
        for (int frame = 1; frame <= 2; ++frame) { // with and without a new cube map
            setClock(0.1 * frame, 0.1, 0);
            fx.update();
            // Window matrices are set after the update, so draw alone must put these back.
            gl::setMatricesWindow(64, 48);
            const glm::mat4 before[3] = {gl::getModelMatrix(), gl::getViewMatrix(), gl::getProjectionMatrix()};
            fx.draw();
            expectState(captureState(fog, before), want, "after draw " + std::to_string(frame));
        }
    });
}

// Resized between its first and second frame, as a full-screen toggle does; the shell reports the
// new size from the next frame on.
class ResizedApp : public app::App {
public:
    // Setup builds the shared data and inits the effect. Each frame then runs update and draw at a
    // clock 0.1 s further on.
    void setup() override {
        initSharedData();
        mFx.init();
    }
    void update() override {
        setClock(20.0 + 0.1 * mFrames, 0.1, 0);
        mFx.update();
    }
    void draw() override {
        mFx.draw();
        // Frame 1 only resizes the window, to 96 x 60. Frame 2 records what draw left and quits.
        if (++mFrames == 1) {
            SDL_SetWindowSize(static_cast<SDL_Window*>(app::getWindow()->getNative()), 96, 60);
            return;
        }
        windowSize = glm::ivec2(app::getWindowWidth(), app::getWindowHeight());
        glGetIntegerv(GL_VIEWPORT, &viewport[0]);
        aspect = CIntroFXProbe(mFx).camera().getAspectRatio();
        // The layer framebuffers' sizes after the resize; they keep their setup size of 64 x 48.
        for (int i = 0; i < 2; ++i)
            layerSizes[i] = gFbo[i]->getSize();
        errors = gl::getErrorCount();
        quit();
    }

    glm::ivec2 windowSize{0}, layerSizes[2];
    glm::ivec4 viewport{0};
    float aspect = 0.0f;
    int errors = -1;

private:
    CIntroFX mFx;
    int mFrames = 0;
};

TEST(IntroDraw, AfterAResizeBothLayersAreDrawnWithTheNewViewportAndAspectIntoSetupSizedFramebuffers) {
    // Set by the factory so the afterFrame hook can reach the running application.
    ResizedApp* resized = nullptr;
    glm::ivec2 windowSize{0}, layerSizes[2];
    glm::ivec4 viewport{0};
    float aspect = 0.0f;
    int errors = -1;
    app::LaunchHooks hooks;
    // The application is deleted when the launch returns: take its findings after each frame.
    hooks.afterFrame = [&](app::App&) {
        windowSize = resized->windowSize;
        viewport = resized->viewport;
        aspect = resized->aspect;
        layerSizes[0] = resized->layerSizes[0];
        layerSizes[1] = resized->layerSizes[1];
        errors = resized->errors;
    };
    app::launch([&] { return resized = new ResizedApp(); },
                [](app::Settings* s) {
                    s->setWindowSize(64, 48);
                    s->disableFrameRate();
                },
                "intro test", hooks);
    // The window and viewport take the new size and the aspect is 96 / 60 = 1.6, while both layers
    // keep 64 x 48.
    EXPECT_EQ(windowSize, glm::ivec2(96, 60));
    EXPECT_EQ(viewport, glm::ivec4(0, 0, 96, 60));
    EXPECT_FLOAT_EQ(aspect, 96.0f / 60.0f);
    for (const glm::ivec2& size : layerSizes)
        EXPECT_EQ(size, glm::ivec2(64, 48));
    EXPECT_EQ(errors, 0) << "OpenGL errors";
}

} // namespace

// ------------------------------------------------------------------------------------------ warm-up

// The composite that follows the warm-up meets the state a frame's draw leaves, above all the window's
// viewport: under an update's the scene copy would not go as the frames' blit, and the first hall frame
// would compile that blit's shader variant. The fog program's uniforms are back at 0 (see below).
TEST(IntroWarmUp, LeavesTheStateTheCompositeExpectsAsADrawDoes) {
    // The warm-up must leave what a draw leaves, with both fog switches at 0 in place of 1.
    runInApp(64, 48, [] {
        CIntroFX fx;
        fx.init();
        const gl::GlslProgRef fog = CIntroFXProbe(fx).fogShader();
        // Nonzero clock values, and matrices taken just before the warm-up, which it must put
        // back.
        setClock(2.5, 0.02, 2);
        gl::setMatricesWindow(64, 48);
        const glm::mat4 before[3] = {gl::getModelMatrix(), gl::getViewMatrix(), gl::getProjectionMatrix()};
        fx.warmUp();
        expectState(captureState(fog, before),
                    promised({0, 0, 64, 48}, true, 1.0f, ColorA(0.5f, 0.5f, 0.5f, 1.0f), 0, 0), "after the warm-up");
    });
}

// After the warm-up the effect's first updates and draw behave as the first ones of an effect without it:
// the particles, the clock and the fog program's uniforms are as they were, the beat square steps at
// once from half-side 8 and the cube map is redrawn on the first update, not the second.
TEST(IntroWarmUp, LeavesWhatTheFirstFramesReadAsItFoundIt) {
    runInApp(64, 48, [] {
        CIntroFX fx;
        fx.init();
        CIntroFXProbe p(fx);
        const std::vector<glm::vec4> positions = p.positions();
        const gl::VboMeshRef& mesh = p.particleBatch()->getVboMesh();
        // A nonzero order, so a warm-up that wrote the order would be caught.
        ds::gOrder = 3;
        setClock(2.5, 0.02, 2);
        fx.warmUp();
        EXPECT_EQ(ds::gOrder, 3);
        EXPECT_EQ(ds::gTime, 2.5);
        EXPECT_EQ(ds::gDeltaTime, 0.02);
        EXPECT_EQ(ds::gRow, 2);
        // The particles did not move, in memory or in buffer 0.
        EXPECT_EQ(p.positions(), positions);
        EXPECT_EQ(readBuffer<glm::vec4>(mesh->getBuffer(0)), positions) << "positions uploaded";
        const gl::GlslProgRef& fog = p.fogShader();
        // Integer switches and vector uniforms read straight from the program must all be 0.
        for (const char* name : {"addTex", "lighting"}) {
            GLint value = -1;
            glGetUniformiv(fog->getHandle(), fog->getUniformLocation(name), &value);
            EXPECT_EQ(value, 0) << name;
        }
        for (const char* name : {"CameraEye", "FogColor", "LightPos", "LightColor"}) {
            glm::vec4 value(-1.0f);
            glGetUniformfv(fog->getHandle(), fog->getUniformLocation(name), &value[0]);
            EXPECT_EQ(glm::vec3(value), glm::vec3(0.0f)) << name;
        }

        const gl::FboCubeMapRef cube = p.cubeMapFbo();
        const GLuint cubeTexture = cube->getTextureCubeMap()->getId();
        const glm::u8vec4 marker(255, 0, 255, 255);
        // Only the positive-X face is marked. Update 1 must redraw it and update 2 must not. The
        // beat square reads 24 after both, because update 1 steps at once from 8 and row 0
        // repeated does not step again.
        for (int update = 1; update <= 2; ++update) {
            cube->bindFramebufferFace(GL_TEXTURE_CUBE_MAP_POSITIVE_X);
            gl::viewport(0, 0, 1024, 1024);
            gl::clear(ColorA(1, 0, 1, 1));
            gl::Fbo::unbindFramebuffer();
            setClock(0.1 * update, 0.1, 0);
            fx.update();
            const glm::u8vec4 centre =
                test::readTexture(GL_TEXTURE_CUBE_MAP, cubeTexture, GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, 1024, 1024)
                    .at(512, 512);
            EXPECT_EQ(centre != marker, update == 1) << "update " << update << " and the cube map";
            EXPECT_EQ(beatSquareHalf(readColor(p.floorFbo())), 24) << "update " << update << " and the beat square";
        }
    });
}
