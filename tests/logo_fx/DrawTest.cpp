// The logo effect's draw read back from the window: nothing of the noise or the sprites before the first
// update; the logo centred (on the half pixel for an odd difference) in orders 0 and 1 only; the title
// fitted to the window; the invisible plane hiding the mesh until its flight brings it nearer; sprites at
// their positions, sizes and the right way up; the state handed back; the fades and the flight; the
// rotation following the frame count.
#include "tests/logo_fx/LogoHarness.h"

#include "ds/Music.h"
#include "ds/SharedData.h"
#include "kit/app/App.h"
#include "kit/gl/gl.h"

#include <epoxy/gl.h>

#include <cmath>
#include <map>

namespace gl = kit::gl;
using kit::test::Pixels;

namespace {

const glm::u8vec4 kWhite(255, 255, 255, 255), kBlueOpaque(0, 0, 255, 255), kRedOpaque(255, 0, 0, 255),
    kGreenOpaque(0, 255, 0, 255);

// Only RGB is tested, so a pixel with zero colour counts as black whatever its alpha.
bool black(const Pixels& p, int x, int y) {
    const glm::u8vec4 c = p.at(x, y);
    return c.r == 0 && c.g == 0 && c.b == 0;
}

int litPixels(const Pixels& p) {
    int n = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            n += !black(p, x, y);
        }
    }
    return n;
}

// The fields not passed in keep their values from kStartingStatics.
void setStatics(float logoAlpha, float titleAlpha, float meshZ) {
    LogoFXStatics s = kStartingStatics;
    s.logoAlpha = logoAlpha;
    s.titleAlpha = titleAlpha;
    s.meshZ = meshZ;
    setLogoFXStaticsForTest(s);
}

// A logo of `width` x 200 whose columns alternate white and blue, opaque.
void writeStripedLogo(const DataFolder& data, int width) {
    // Alternate columns make a half-pixel offset visible: sampling halfway between a white and a
    // blue texel gives about (128, 128, 255).
    data.writeImage("vexa.png", width, 200, [](int x, int) { return x % 2 == 0 ? kWhite : kBlueOpaque; });
}

class DrawTest : public LogoTest {};

TEST_F(DrawTest, NothingOfTheNoiseOrTheSpritesShowsBeforeTheFirstUpdate) {
    withEffect(320, 240, [](LogoProbe& fx) {
        fx.draw();
        EXPECT_EQ(litPixels(readWindow()), 0);
        // One update at dt = 0 fills the noise but leaves the sprites transparent: bluish noise everywhere.
        fx.update();
        fx.draw();
        const Pixels p = readWindow();
        int notNoise = 0;
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) {
                const glm::u8vec4 c = p.at(x, y);
                // Blue is 1.5 grey truncated per texel, then filtered between texels.
                notNoise += c.r < 16 || c.r > 127 || c.g != c.r || std::abs(c.b - c.r * 1.5f) > 3.0f;
            }
        }
        EXPECT_EQ(notNoise, 0);
    });
}

// (1280 - 512) / 2 = 384 lands on a whole pixel; (1280 - 511) / 2 = 384.5 lands on the half pixel.
TEST_F(DrawTest, LogoIsCentredAndAnOddDifferenceLandsOnTheHalfPixel) {
    struct Case {
        int width;
        bool halfPixel; // (1280 - width) is odd
    };
    for (const Case c : {Case{512, false}, Case{511, true}}) {
        SCOPED_TRACE("logo " + std::to_string(c.width) + " wide");
        DataFolder data;
        writeStripedLogo(data, c.width);
        // Logo alpha is 1 and the title is transparent; at z -14 the mesh lies behind the plane.
        setStatics(1.0f, 0.0f, -14.0f);
        withEffect(1280, 720, [&](LogoProbe& fx) {
            fx.draw();
            const Pixels p = readWindow();
            // Rows 260 to 459 either way: (720 - 200) / 2 is whole.
            EXPECT_TRUE(black(p, 640, 259));
            EXPECT_FALSE(black(p, 640, 260));
            EXPECT_FALSE(black(p, 640, 459));
            EXPECT_TRUE(black(p, 640, 460));
            // The logo spans 384 to 895, or 384.5 to 895.5; the centres of pixels 383 and 896 lie
            // outside both.
            EXPECT_TRUE(black(p, 383, 300));
            EXPECT_TRUE(black(p, 896, 300));
            if (!c.halfPixel) {
                // At x = 384 every pixel meets one texel: crisp stripes from the first column on.
                EXPECT_EQ(p.at(384, 300), kWhite);
                EXPECT_EQ(p.at(385, 300), kBlueOpaque);
                EXPECT_EQ(p.at(895, 300), kBlueOpaque);
            } else {
                // At x = 384.5 every pixel falls between two texels: the stripes blend to an even mix.
                for (int x = 386; x < 894; x += 37) {
                    EXPECT_NEAR(p.at(x, 300).r, 128, 12) << "x " << x;
                    EXPECT_EQ(p.at(x, 300).b, 255) << "x " << x;
                }
            }
        });
    }
}

TEST_F(DrawTest, LogoIsDrawnOnlyInOrdersZeroAndOne) {
    DataFolder data;
    writeStripedLogo(data, 512);
    withEffect(1280, 720, [&](LogoProbe& fx) {
        for (int order = 0; order <= 4; ++order) {
            // The statics are set again on every pass because each draw changes them.
            setStatics(1.0f, 0.0f, -14.0f); // the mesh lies behind the plane, the title is transparent
            ds::gOrder = order;
            fx.draw();
            // Orders 2 and above expect the pixel untouched, alpha 0 included.
            EXPECT_EQ(readWindow().at(384, 300), order < 2 ? kWhite : glm::u8vec4(0, 0, 0, 0)) << "order " << order;
        }
    });
}

TEST_F(DrawTest, TitleIsFittedIntoTheWindowAndEnlargedWhenSmaller) {
    struct Case {
        int width, height;
        int top, bottom; // first and last lit rows
    };
    // 1024 x 512 scaled by 1280 / 1024 = 1.25 becomes 1280 x 640 and is centred with (720 - 640) /
    // 2 = 40 rows above and below, so rows 40 to 679. 640 x 360 scaled by 2 fills 1280 x 720, rows
    // 0 to 719.
    for (const Case c : {Case{1024, 512, 40, 679}, Case{640, 360, 0, 719}}) {
        SCOPED_TRACE("title " + std::to_string(c.width) + " x " + std::to_string(c.height));
        DataFolder data;
        data.writeImage("zudo.png", c.width, c.height, [](int, int) { return kWhite; });
        withEffect(1280, 720, [&](LogoProbe& fx) {
            setStatics(0.0f, 1.0f, -14.0f);
            ds::gOrder = 2;
            fx.draw();
            const Pixels p = readWindow();
            for (int x : {0, 640, 1279}) {
                EXPECT_EQ(p.at(x, c.top), kWhite) << "x " << x;
                EXPECT_EQ(p.at(x, c.bottom), kWhite) << "x " << x;
                // The rows just outside the title are checked only when there is a margin.
                if (c.top > 0) {
                    EXPECT_TRUE(black(p, x, c.top - 1)) << "x " << x;
                    EXPECT_TRUE(black(p, x, c.bottom + 1)) << "x " << x;
                }
            }
        });
    }
}

TEST_F(DrawTest, InvisiblePlaneHidesTheMeshUntilTheFlightBringsItNearer) {
    withEffect(320, 240, [](LogoProbe& fx) {
        ds::gOrder = 1;
        // By the rates in the fades test (order 1, meshZ up 0.05 in 0.1 s), each draw with dt 1
        // moves the mesh 0.5 nearer.
        ds::gDeltaTime = 1.0;
        int hidden = 0, shown = 0;
        for (int i = 0; i < 40; ++i) {
            // The title fades in during order 1; keep it out of the picture.
            LogoFXStatics s = getLogoFXStaticsForTest();
            s.titleAlpha = 0.0f;
            setLogoFXStaticsForTest(s);
            fx.draw();
            const int lit = litPixels(readWindow());
            // The mesh reaches 1.77 units from its centre along z whatever its turn.
            if (s.meshZ <= -12.0f) {
                EXPECT_EQ(lit, 0) << "mesh at z " << s.meshZ << " shows through the plane";
                ++hidden;
            } else if (s.meshZ >= -8.0f) {
                EXPECT_GT(lit, 1000) << "mesh at z " << s.meshZ << " hidden";
                ++shown;
            }
        }
        // At least three draws fall on each side.
        EXPECT_GT(hidden, 2);
        EXPECT_GT(shown, 2);
    });
}

TEST_F(DrawTest, SpritesAppearAtTheirPositionsWithTheirSizesUpright) {
    DataFolder data;
    // The images differ, so the sprites of the two batches can be told apart, and each is split
    // top from bottom to show which way up it is drawn.
    data.writeImage("0.png", 64, 64, [](int, int y) { return y < 32 ? kRedOpaque : kBlueOpaque; });
    data.writeImage("1.png", 64, 64, [](int, int y) { return y < 32 ? kGreenOpaque : kRedOpaque; });
    withEffect(320, 240, [](LogoProbe& fx) {
        const int k = 5;
        for (int i = 0; i < 100; ++i) {
            // Every sprite is moved out of the window and made transparent, so only sprite k can
            // show.
            fx.mPositions1[i] = fx.mPositions2[i] = glm::vec4(-100, -100, 0, 1);
            fx.mColors[i].a = 0.0f;
        }
        fx.mPositions1[k] = glm::vec4(100, 120, 0, 1);
        fx.mPositions2[k] = glm::vec4(220, 120, 0, 1);
        fx.mColors[k] = glm::vec4(1, 1, 1, 1);
        // bufferAttrib puts the edited arrays into both meshes' buffers before the draw.
        for (const gl::BatchRef& batch : {fx.mParticleBatch1, fx.mParticleBatch2}) {
            batch->getVboMesh()->bufferAttrib(kit::geom::POSITION,
                                              batch == fx.mParticleBatch1 ? fx.mPositions1 : fx.mPositions2);
            batch->getVboMesh()->bufferAttrib(kit::geom::COLOR, fx.mColors);
        }
        fx.draw();
        const Pixels p = readWindow();
        const float size = fx.mSizes[k];
        // These are the middle rows of the sprite's top and bottom halves; for a size of 40 they
        // are rows 110 and 130.
        const int upper = static_cast<int>(120 - size / 4), lower = static_cast<int>(120 + size / 4);
        EXPECT_EQ(p.at(100, upper), kRedOpaque) << "upper band, top half";
        EXPECT_EQ(p.at(100, lower), kBlueOpaque) << "upper band, bottom half";
        EXPECT_EQ(p.at(220, upper), kGreenOpaque) << "lower band, top half";
        EXPECT_EQ(p.at(220, lower), kRedOpaque) << "lower band, bottom half";
        // The scans reach 60 pixels either side of the sprite's centre.
        int wide = 0, tall = 0;
        for (int x = 40; x < 160; ++x) {
            wide += !black(p, x, upper);
        }
        for (int y = 60; y < 180; ++y) {
            tall += !black(p, 100, y);
        }
        EXPECT_NEAR(wide, size, 1.5) << "sprite of size " << size;
        EXPECT_NEAR(tall, size, 1.5) << "sprite of size " << size;
        // Two square sprites of wide x tall pixels, and no other lit pixel.
        EXPECT_EQ(litPixels(p), 2 * wide * tall) << "nothing else";
    });
}

TEST_F(DrawTest, StateOnReturnIsWhatTheFrameworkReliesOn) {
    withEffect(320, 240, [](LogoProbe& fx) {
        for (int order : {0, 1, 4}) {
            SCOPED_TRACE("order " + std::to_string(order));
            ds::gOrder = order;
            setStatics(0.4f, 0.3f, -14.0f);
            // Something else everywhere the draw must leave its own state.
            gl::viewport(3, 4, 50, 60);
            gl::translate(5.0f, 6.0f, 0.0f);
            const glm::mat4 model = gl::getModelMatrix(), view = gl::getViewMatrix(),
                            projection = gl::getProjectionMatrix();
            gl::context()->bindProgram(gBlurShader->getHandle());
            gl::enableAlphaBlending();
            // Depth testing starts enabled only for order 0, yet afterwards it has to be on
            // exactly when order is 1 or above, so the draw's setting counts, not this one.
            gl::enableDepthRead(order == 0);
            gl::enableDepthWrite(order == 0);
            gRainbowTex->bind(0);
            gRainbowTex->unbind(0);
            fx.draw();

            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, order >= 1);
            GLboolean depthMask = GL_FALSE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
            EXPECT_EQ(depthMask == GL_TRUE, order >= 1);
            EXPECT_EQ(gl::getModelMatrix(), model);
            EXPECT_EQ(gl::getViewMatrix(), view);
            EXPECT_EQ(gl::getProjectionMatrix(), projection);
            GLint viewport[4] = {};
            glGetIntegerv(GL_VIEWPORT, viewport);
            // The viewport must be the full 320 x 240 window, not the 3, 4, 50, 60 set before the
            // draw.
            EXPECT_EQ(glm::ivec4(viewport[0], viewport[1], viewport[2], viewport[3]), glm::ivec4(0, 0, 320, 240));
            GLint active = 0, bound = -1, program = 0;
            glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            glGetIntegerv(GL_CURRENT_PROGRAM, &program);
            EXPECT_EQ(active, GL_TEXTURE0);
            EXPECT_EQ(bound, 0);
            EXPECT_EQ(static_cast<GLuint>(program), gBlurShader->getHandle());
            // The last colour set: the title's from order 1 on, the logo's before.
            const float last = order >= 1 ? 0.3f : 0.4f;
            EXPECT_EQ(glm::vec4(gl::context()->getCurrentColor()), glm::vec4(last));
            // This undoes the program and the translation before the next order.
            gl::context()->bindProgram(0);
            gl::setModelMatrix(glm::mat4(1.0f));
        }
    });
}

TEST_F(DrawTest, FadesAndTheFlightFollowTheMusicOrder) {
    struct Case {
        int order;
        double dt;
        LogoFXStatics before, after;
    };
    const LogoFXStatics s = kStartingStatics; // 255, logo 0, title 0, shell 1, rainbow 1, z -14
    // The expected values work out to these rates: in order 0 the logo rises 0.5/s and z stays
    // put. From order 1 on, z rises 0.5/s. In order 1 the logo falls 0.8/s and the title rises
    // 0.5/s. For dt 1/60 that is 0.5/60 = 0.0083333 and -14 + 0.0083333 = -13.991667. Order 2
    // lowers the title 1/s and order 3 the shell 1/s. Order 4 takes the rainbow from 1 to 0.5, and
    // order 5 moves only z.
    const Case cases[] = {
        {0, 0.1, s, {255, 0.05f, 0, 1, 1, -14}},
        {1, 0.1, {255, 0.8f, 0, 1, 1, -14}, {255, 0.72f, 0.05f, 1, 1, -13.95f}},
        {1, 1.0 / 60.0, s, {255, 0, 0.0083333f, 1, 1, -13.991667f}},
        {2, 0.1, {255, 0, 1, 1, 1, -14}, {255, 0, 0.9f, 1, 1, -13.95f}},
        {3, 0.1, s, {255, 0, 0, 0.9f, 1, -13.95f}},
        {4, 0.1, s, {255, 0, 0, 1, 0.5f, -13.95f}},
        {5, 0.1, {255, 0.5f, 0.5f, 0.5f, 0.5f, -14}, {255, 0.5f, 0.5f, 0.5f, 0.5f, -13.95f}},
    };
    withEffect(160, 120, [&](LogoProbe& fx) {
        for (const Case& c : cases) {
            SCOPED_TRACE("order " + std::to_string(c.order) + ", dt " + std::to_string(c.dt));
            setLogoFXStaticsForTest(c.before);
            ds::gOrder = c.order;
            ds::gDeltaTime = c.dt;
            fx.draw();
            const LogoFXStatics got = getLogoFXStaticsForTest();
            EXPECT_EQ(got.noiseAlphaB, c.after.noiseAlphaB);
            EXPECT_NEAR(got.logoAlpha, c.after.logoAlpha, 1e-6);
            EXPECT_NEAR(got.titleAlpha, c.after.titleAlpha, 1e-6);
            EXPECT_NEAR(got.shellAlpha, c.after.shellAlpha, 1e-6);
            EXPECT_NEAR(got.rainbowAlpha, c.after.rainbowAlpha, 1e-6);
            // The wider tolerance covers -13.991667, which is rounded to six decimal places.
            EXPECT_NEAR(got.meshZ, c.after.meshZ, 1e-5);
        }
    });
}

TEST_F(DrawTest, MeshTurnsHalfADegreePerFrameOfTheFrameCount) {
    LogoProbe fx;
    std::map<uint32_t, Pixels> shots;
    // The callback returns true while frame < 721, so frame 721 is the last one. Shots are taken
    // at frames 1, 91 and 721.
    runInWindow(320, 240, [&](uint32_t frame) {
        if (frame == 1) {
            fx.init();
            ds::gOrder = 1;
        }
        if (frame == 1 || frame == 91 || frame == 721) {
            // At z -6 the mesh is in front of the plane, and both alphas are 0, so only the mesh
            // shows.
            setStatics(0.0f, 0.0f, -6.0f);
            fx.draw();
            shots[frame] = readWindow();
        }
        return frame < 721;
    });
    auto differing = [&](uint32_t a, uint32_t b) {
        int n = 0;
        // The channels are compared byte by byte; a difference above 8 counts, which leaves room
        // for filtering noise.
        for (size_t i = 0; i < shots[a].rgba.size(); ++i) {
            n += std::abs(shots[a].rgba[i] - shots[b].rgba[i]) > 8;
        }
        return n;
    };
    EXPECT_GT(litPixels(shots[1]), 1000);
    // At half a degree per frame, 720 frames make 360 degrees and 90 frames make 45.
    EXPECT_LT(differing(1, 721), 40) << "720 frames later each rotation has made a whole turn";
    EXPECT_GT(differing(1, 91), 2000) << "45 degrees later the mesh shows another side";
}

} // namespace
