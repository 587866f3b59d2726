// Meshes, batches, programs and matrices on llvmpipe: attribute uploads, the current colour as ciColor,
// the standard matrix uniforms, transform order and the matrix stack, cameras, stock programs, uniforms
// and program errors.
#include "kit/gl/gl.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestShaders.h"

#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include <string>

using kit::ColorA;
using kit::Rectf;
using kit::test::GlTest;
namespace gl = kit::gl;
namespace geom = kit::geom;

namespace {

// Colours as they read back from the window: RGBA bytes.
const glm::u8vec4 kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlack(0, 0, 0, 255), kWhite(255, 255, 255, 255);

const char* const kPointVs = kit::test::kPointSizeVertexSource;

const char* kColorFs = R"(#version 150
in vec4 color;
out vec4 oColor;
void main() { oColor = color; })";

// Number of lit pixels in row y and the colour of the first one.
std::pair<int, glm::u8vec4> rowSpan(const kit::test::Pixels& p, int y) {
    // Counts the non-black pixels in the row. The post-increment compares the old count, so only
    // the first lit pixel's colour is kept. For a point of size 3, the row through its centre has
    // 3 lit pixels.
    int n = 0;
    glm::u8vec4 first(0);
    for (int x = 0; x < p.width; ++x)
        if (p.at(x, y) != kBlack && n++ == 0)
            first = p.at(x, y);
    return {n, first};
}

} // namespace

class MeshBatchTest : public GlTest {};

// The mesh has two buffers: positions alone, dynamic, and colour interleaved with CUSTOM_0,
// static. Each step changes one attribute and redraws. The lit rows, widths and colours then show
// what changed and what had to stay. The expected rows equal the y coordinates, so one unit must
// map to one window pixel. The .5 offsets put each point's centre on a pixel centre, so odd sizes
// cover whole pixels.
TEST_F(MeshBatchTest, BufferAttribRewritesOneAttributeAndLeavesTheRestOfItsBuffer) {
    auto prog = gl::GlslProg::create(gl::GlslProg::Format().vertex(kPointVs).fragment(kColorFs));
    // Positions alone (dynamic), colours and sizes interleaved in one buffer (static).
    auto mesh = gl::VboMesh::create(
        2, GL_POINTS,
        {gl::VboMesh::Layout().usage(GL_DYNAMIC_DRAW).interleave(true).attrib(geom::POSITION, 4),
         gl::VboMesh::Layout().usage(GL_STATIC_DRAW).interleave(true).attrib(geom::COLOR, 4).attrib(geom::CUSTOM_0, 1)},
        0, GL_UNSIGNED_SHORT, nullptr);
    const std::vector<glm::vec4> colors = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    const std::vector<float> sizes = {3.0f, 7.0f};
    // Both overloads are exercised: the typed vector here, and raw byte counts with a pointer on
    // the next two lines.
    mesh->bufferAttrib(geom::POSITION, std::vector<glm::vec4>{{10.5f, 10.5f, 0, 1}, {40.5f, 20.5f, 0, 1}});
    mesh->bufferAttrib(geom::COLOR, colors.size() * sizeof(glm::vec4), colors.data());
    mesh->bufferAttrib(geom::CUSTOM_0, sizes.size() * sizeof(float), sizes.data());
    // The map ties CUSTOM_0 to the program's vSize input, which carries the per-point sizes.
    auto batch = gl::Batch::create(mesh, prog, {{geom::CUSTOM_0, "vSize"}});
    EXPECT_EQ(batch->getVboMesh()->getNumVertices(), 2u);
    // Without GL_PROGRAM_POINT_SIZE, the size the vertex shader writes is ignored. Both rows would
    // then show the fixed point size instead of widths 3 and 7.
    gl::enable(GL_PROGRAM_POINT_SIZE);

    struct Step {
        const char* name;
        std::function<void()> change;
        int y0, y1; // rows of the two points
        glm::u8vec4 c0, c1;
        int w0, w1;
    };
    const Step steps[] = {
        {"as uploaded", [] {}, 10, 20, kRed, kGreen, 3, 7},
        {"positions moved, colours and sizes kept",
         [&] {
             const std::vector<glm::vec4> moved = {{20.5f, 40.5f, 0, 1}, {30.5f, 50.5f, 0, 1}};
             // This rewrites only the positions' own buffer. The colours and sizes in the other
             // buffer must come through unchanged.
             batch->getVboMesh()->bufferAttrib(geom::POSITION, moved.size() * sizeof(glm::vec4), moved.data());
         },
         40, 50, kRed, kGreen, 3, 7},
        {"colours replaced inside the shared buffer, sizes kept",
         [&] {
             const std::vector<glm::vec4> swapped = {{0, 1, 0, 1}, {1, 0, 0, 1}};
             // COLOR shares its buffer with CUSTOM_0, so this rewrite must touch only the colour
             // slots of each interleaved record. Sizes 3 and 7 surviving shows the sizes were left
             // in place.
             batch->getVboMesh()->bufferAttrib(geom::COLOR, swapped);
         },
         40, 50, kGreen, kRed, 3, 7},
    };
    for (const Step& s : steps) {
        s.change();
        gl::clear(ColorA(0, 0, 0, 1));
        batch->draw();
        const auto p = gl().readWindow();
        EXPECT_EQ(rowSpan(p, s.y0), std::make_pair(s.w0, s.c0)) << s.name;
        EXPECT_EQ(rowSpan(p, s.y1), std::make_pair(s.w1, s.c1)) << s.name;
    }
    // Turned off again, so the point-size state does not carry into later draws.
    gl::disable(GL_PROGRAM_POINT_SIZE);
    // NORMAL is in neither layout, and 3 floats (12 bytes) do not match 2 vertices of CUSTOM_0 (8
    // bytes); both calls must throw.
    EXPECT_THROW(mesh->bufferAttrib(geom::NORMAL, 4, colors.data()), kit::Exception);
    EXPECT_THROW(mesh->bufferAttrib(geom::CUSTOM_0, 3 * sizeof(float), colors.data()), kit::Exception);
}

// Rect geometry carries no colours, so the program's ciColor input must come from the current
// colour as it is when each draw happens.
TEST_F(MeshBatchTest, GeometryWithoutColoursTakesTheCurrentColourAtEachDraw) {
    auto prog = gl::GlslProg::create(gl::GlslProg::Format()
                                         .vertex("#version 150\nuniform mat4 ciModelViewProjection;\n"
                                                 "in vec4 ciPosition;\nin vec4 ciColor;\nout vec4 color;\n"
                                                 "void main() { gl_Position = ciModelViewProjection * ciPosition;"
                                                 " color = ciColor; }")
                                         .fragment(kColorFs));
    auto left = gl::Batch::create(geom::Rect(Rectf(0, 0, 32, 64)), prog);
    auto right = gl::Batch::create(geom::Rect(Rectf(32, 0, 64, 64)), prog);
    gl::clear(ColorA(0, 0, 0, 1));
    gl::color(1, 0, 0);
    left->draw();
    gl::color(ColorA(0, 1, 0, 1));
    right->draw();
    auto p = gl().readWindow();
    EXPECT_EQ(p.at(16, 32), kRed);
    EXPECT_EQ(p.at(48, 32), kGreen);
    // The same batch is drawn again with no rebuild, so a colour captured at creation or at the
    // first draw would leave the left half red.
    gl::color(0, 0, 1);
    left->draw();
    EXPECT_EQ(gl().readWindow().at(16, 32), glm::u8vec4(0, 0, 255, 255)) << "read again at every draw";
}

// The shader checks every ci matrix against the model, view and projection sent separately as
// plain uniforms; one colour sums up all the checks, to a tolerance of 1e-3. Positions skip the
// matrices, so where the quad lands does not depend on the values under test.
TEST_F(MeshBatchTest, StandardMatrixUniformsAreConsistentWithTheCurrentMatrices) {
    // Green where every standard matrix agrees with the others, red otherwise.
    auto prog = gl::GlslProg::create(gl::GlslProg::Format()
                                         .vertex(R"(#version 150
uniform mat4 ciModelViewProjection, ciModelView, ciModelMatrix, ciViewMatrix, ciProjectionMatrix;
uniform mat4 ciViewMatrixInverse;
uniform mat3 ciNormalMatrix;
uniform mat4 uModel, uView, uProjection;
in vec4 ciPosition;
out vec4 color;
bool near(mat4 a, mat4 b) {
    for (int i = 0; i < 4; ++i)
        if (any(greaterThan(abs(a[i] - b[i]), vec4(1e-3)))) return false;
    return true;
}
void main() {
    bool ok = near(ciModelMatrix, uModel) && near(ciViewMatrix, uView) && near(ciProjectionMatrix, uProjection)
        && near(ciModelView, uView * uModel) && near(ciModelViewProjection, uProjection * uView * uModel)
        && near(ciViewMatrixInverse * uView, mat4(1.0))
        && near(mat4(ciNormalMatrix), mat4(transpose(inverse(mat3(uView * uModel)))));
    color = ok ? vec4(0, 1, 0, 1) : vec4(1, 0, 0, 1);
    gl_Position = vec4(ciPosition.xy * 2.0, 0.0, 1.0);
})")
                                         .fragment(kColorFs));
    auto quad = gl::Batch::create(geom::Rect(), prog);
    kit::CameraPersp cam;
    cam.setPerspective(50.0f, 1.5f, 0.5f, 200.0f);
    cam.setEyePoint(glm::vec3(3, 4, 5));
    cam.lookAt(glm::vec3(-1, 0, 2));
    // setMatrices takes view and projection from the camera. The translate, rotate and scale after
    // it build the model matrix that uModel reads back.
    gl::setMatrices(cam);
    gl::translate(glm::vec3(1, 2, 3));
    gl::rotate(0.7f, glm::vec3(1, 1, 0));
    gl::scale(glm::vec3(2, 0.5f, 3));
    prog->uniform("uModel", gl::getModelMatrix());
    prog->uniform("uView", cam.getViewMatrix());
    prog->uniform("uProjection", cam.getProjectionMatrix());
    gl::clear(ColorA(0, 0, 0, 1));
    quad->draw();
    // Every vertex outputs the same verdict colour, so one pixel is enough.
    EXPECT_EQ(gl().readWindow().at(32, 32), kGreen);
}

// The calls run translate, rotate, scale, but a vertex meets them in the opposite order. The
// square is scaled to 20 by 4, turned a quarter, then moved, giving a bar 4 wide and 20 tall
// around (32, 32). So (32, 24) and (32, 40) fall inside the bar, and (24, 32) and (40, 32) outside
// it.
TEST_F(MeshBatchTest, TransformsActInReverseOrderOfTheCallsAndPopRestoresAllThree) {
    // A unit square turned into a 4 x 20 bar standing upright at (32, 32): scale, then rotate, then move.
    auto square = gl::Batch::create(geom::Rect(), gl::getStockShader(gl::ShaderDef().color()));
    const glm::mat4 projectionBefore = gl::getProjectionMatrix();
    gl::clear(ColorA(0, 0, 0, 1));
    gl::color(1, 1, 1);
    gl::pushMatrices();
    gl::translate(glm::vec3(32, 32, 0));
    gl::rotate(glm::half_pi<float>(), glm::vec3(0, 0, 1));
    gl::scale(glm::vec3(20, 4, 1));
    square->draw();
    // View and projection change inside the push, after the draw, so popMatrices must restore
    // those two as well as the model matrix.
    gl::setViewMatrix(glm::mat4(2.0f));
    gl::setProjectionMatrix(glm::mat4(1.0f));
    gl::popMatrices();
    EXPECT_EQ(gl::getModelMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(gl::getViewMatrix(), glm::mat4(1.0f));
    EXPECT_EQ(gl::getProjectionMatrix(), projectionBefore);
    const auto p = gl().readWindow();
    EXPECT_EQ(p.at(32, 24), kWhite) << "the bar stands upright";
    EXPECT_EQ(p.at(32, 40), kWhite);
    EXPECT_EQ(p.at(24, 32), kBlack) << "not lying";
    EXPECT_EQ(p.at(40, 32), kBlack);
}

TEST_F(MeshBatchTest, SettingOneMatrixLeavesTheOtherTwo) {
    // The cube-map pass sets the projection and the view per face and builds on the model matrix it found.
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 10, 0), glm::vec3(1, 10, 0), glm::vec3(0, -1, 0));
    const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 1000.0f);
    const glm::mat4 other = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    struct Case {
        const char* name;
        void (*set)(const glm::mat4&);
        glm::mat4 model, view, projection;
    };
    const Case cases[] = {{"view", gl::setViewMatrix, model, other, projection},
                          {"projection", gl::setProjectionMatrix, model, view, other},
                          {"model", gl::setModelMatrix, other, view, projection}};
    // Each case resets all three matrices, replaces one of them with other, and expects the
    // remaining two untouched.
    for (const Case& c : cases) {
        gl::setModelMatrix(model);
        gl::setViewMatrix(view);
        gl::setProjectionMatrix(projection);
        c.set(other);
        EXPECT_EQ(gl::getModelMatrix(), c.model) << c.name;
        EXPECT_EQ(gl::getViewMatrix(), c.view) << c.name;
        EXPECT_EQ(gl::getProjectionMatrix(), c.projection) << c.name;
    }
}

TEST_F(MeshBatchTest, CamerasMapTheScenesTheEffectsDraw) {
    auto square = gl::Batch::create(geom::Rect(), gl::getStockShader(gl::ShaderDef().color()));
    gl::color(1, 1, 1);

    // The pixel camera of the 2-D passes: eye at the origin looking down -Z, y downwards, z = 0 visible.
    kit::CameraOrtho ortho;
    // setOrtho with top 0 and bottom kHeight puts y downwards. The rectangle then covers columns
    // 10 to 19 and rows 10 to 29, which is why (15, 32) and (22, 12) are black.
    ortho.lookAt(glm::vec3(0, 0, -1));
    ortho.setEyePoint(glm::vec3(0));
    ortho.setOrtho(0, kWidth, kHeight, 0, 0, 1);
    gl::clear(ColorA(0, 0, 0, 1));
    gl::pushMatrices();
    gl::setMatrices(ortho);
    gl::drawSolidRect(Rectf(10, 10, 20, 30));
    gl::popMatrices();
    auto p = gl().readWindow();
    EXPECT_EQ(p.at(15, 12), kWhite);
    EXPECT_EQ(p.at(15, 28), kWhite);
    EXPECT_EQ(p.at(15, 32), kBlack);
    EXPECT_EQ(p.at(22, 12), kBlack);

    // A perspective camera at the origin aimed down -Z: a square of half-size d * tan(30 deg) at distance d
    // just fills a 60-degree square view; at twice that distance it fills the middle half.
    kit::CameraPersp persp;
    persp.setEyePoint(glm::vec3(0));
    persp.setPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
    persp.lookAt(glm::vec3(0, 0, -100));
    gl::clear(ColorA(0, 0, 0, 1));
    gl::pushMatrices();
    gl::setMatrices(persp);
    // Worked numbers: at distance 20, the 60-degree view's half-width is 20 tan 30. The scaled
    // square's half-size is 10 tan 30, half of that. So it covers the middle half of the window,
    // which the checks place between columns 16 and 48.
    gl::translate(glm::vec3(0, 0, -20));
    gl::scale(glm::vec3(2 * 10 * std::tan(glm::radians(30.0f))));
    square->draw();
    gl::popMatrices();
    p = gl().readWindow();
    EXPECT_EQ(p.at(17, 17), kWhite);
    EXPECT_EQ(p.at(46, 46), kWhite);
    EXPECT_EQ(p.at(14, 32), kBlack);
    EXPECT_EQ(p.at(49, 32), kBlack);

    // The default camera sits at (28, 21, 28) looking at the origin, 35 degrees high at the framework's 4:3.
    kit::CameraPersp byDefault;
    EXPECT_EQ(byDefault.getEyePoint(), glm::vec3(28, 21, 28));
    EXPECT_FLOAT_EQ(byDefault.getFov(), 35.0f);
    EXPECT_FLOAT_EQ(byDefault.getAspectRatio(), 1.3333f);

    // The pixel-sized camera: aspect w / h and the planes given; its plane z = 0 shows one unit per pixel.
    const glm::mat4 face = kit::CameraPersp(1024, 1024, 90.0f, 1.0f, 1000.0f).getProjectionMatrix();
    const glm::mat4 expected = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 1000.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(face[c][r], expected[c][r], 1e-6f) << c << ", " << r;
    const kit::CameraPersp pixels(640, 480, 60.0f, 0.5f, 2000.0f);
    EXPECT_FLOAT_EQ(pixels.getAspectRatio(), 640.0f / 480.0f);
    // On the plane z = 0, pixel x maps to x / 320 - 1 and pixel y to y / 240 - 1. (0, 0) lands at
    // (-1, -1), (640, 480) at (1, 1), and (160, 360) at (-0.5, 0.5).
    for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(640, 480), glm::vec2(160, 360)}) {
        const glm::vec4 clip = pixels.getProjectionMatrix() * pixels.getViewMatrix() * glm::vec4(corner, 0, 1);
        EXPECT_NEAR(clip.x / clip.w, corner.x / 320.0f - 1.0f, 1e-5f);
        EXPECT_NEAR(clip.y / clip.w, corner.y / 240.0f - 1.0f, 1e-5f);
    }
    // The default camera looks at the origin, so the origin must project to the centre of the
    // view.
    const glm::vec4 origin = byDefault.getProjectionMatrix() * byDefault.getViewMatrix() * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR(origin.x / origin.w, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.y / origin.w, 0.0f, 1e-5f);
}

TEST_F(MeshBatchTest, StockProgramsFollowTheFrameworksRecipes) {
    // A 2 x 2 texture with every byte 200, so any texel samples as 200 and the expected values
    // need no filtering.
    std::vector<uint8_t> grey(2 * 2 * 4, 200);
    auto tex = gl::Texture2d::create(grey.data(), GL_RGBA, 2, 2);
    auto lambertTexture = gl::getStockShader(gl::ShaderDef().lambert().texture());
    // The comparison is of the returned programs: asking for texture and lambert in either order
    // must return the same one.
    EXPECT_EQ(lambertTexture, gl::getStockShader(gl::ShaderDef().texture().lambert())) << "one per definition";
    auto square = gl::Batch::create(geom::Rect(), lambertTexture);
    auto textured = gl::Batch::create(geom::Rect(), gl::getStockShader(gl::ShaderDef().texture()));

    struct Case {
        const char* name;
        float turn; // about Y, radians: the normal's angle to the view direction
        gl::BatchRef batch;
        int expected;
    };
    // Lambert scales the texel by the cosine between normal and view direction: facing the eye
    // gives 200, at 60 degrees 200 x 0.5 = 100. Texture only passes the 200 through. Readings may
    // be off by up to 2.
    const Case cases[] = {
        {"lambert facing the eye", 0.0f, square, 200},
        {"lambert at 60 degrees", glm::radians(60.0f), square, 100},
        {"texture only", 0.0f, textured, 200},
    };
    // Bound once before the loop; both programs sample it at every draw.
    tex->bind();
    for (const Case& c : cases) {
        gl::clear(ColorA(0, 0, 0, 1));
        gl::color(ColorA(0.25f, 0.25f, 0.25f, 1)); // neither program multiplies by the current colour
        gl::pushMatrices();
        gl::translate(glm::vec3(32, 32, 0));
        gl::rotate(c.turn, glm::vec3(0, 1, 0));
        gl::scale(glm::vec3(40, 40, 1));
        c.batch->draw();
        gl::popMatrices();
        EXPECT_NEAR(gl().readWindow().at(32, 32).g, c.expected, 2) << c.name;
    }
    tex->unbind();
}

// Before any uniform is set, uOn is 0, and the zero uAdd and uMat[3] leave the quad black.
TEST_F(MeshBatchTest, UniformsStartAtZeroKeepTheirValuesAndReachTheShader) {
    auto prog = gl::GlslProg::create(gl::GlslProg::Format()
                                         .vertex("#version 150\nuniform mat4 ciModelViewProjection;\n"
                                                 "in vec4 ciPosition;\n"
                                                 "void main() { gl_Position = ciModelViewProjection * ciPosition; }")
                                         .fragment(R"(#version 150
uniform int uOn;
uniform float uScale;
uniform vec3 uRgb;
uniform vec4 uAdd;
uniform mat4 uMat;
out vec4 oColor;
void main() {
    vec4 c = vec4(uRgb * uScale, 1.0) + uAdd + uMat * vec4(0.0, 0.0, 0.0, 0.0);
    oColor = uOn == 1 ? c + uMat[3] : vec4(0.0, 0.0, 0.0, 1.0) + uAdd + uMat[3];
})"));
    auto quad = gl::Batch::create(geom::Rect(Rectf(0, 0, kWidth, kHeight)), prog);
    auto drawAndRead = [&] {
        gl::clear(ColorA(0, 0, 0, 1));
        quad->draw();
        return gl().readWindow().at(32, 32);
    };
    EXPECT_EQ(drawAndRead(), kBlack) << "unset uniforms read 0";
    prog->uniform("uOn", 1);
    prog->uniform("uScale", 0.5f);
    prog->uniform("uRgb", glm::vec3(1, 0, 0));
    prog->uniform("uAdd", glm::vec4(0, 0.25f, 0, 0));
    glm::mat4 m(0.0f);
    m[3] = glm::vec4(0, 0, 1, 0);
    prog->uniform("uMat", m);
    prog->uniform("uNotThere", 3.0f); // ignored, as the driver ignores location -1
    // Worked value: uRgb x uScale = (0.5, 0, 0), plus uAdd (0, 0.25, 0, 0), plus uMat[3] (0, 0, 1,
    // 0), on an alpha of 1. That gives (0.5, 0.25, 1, 1), about (128, 64, 255, 255) in bytes,
    // hence the tolerance of 1.
    const glm::u8vec4 expected(128, 64, 255, 255);
    // Two frames, so the values must still hold after a draw, with nothing set again.
    for (int frame = 0; frame < 2; ++frame) {
        const glm::u8vec4 got = drawAndRead();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], expected[i], 1) << "frame " << frame << " channel " << i;
    }
}

// Each case breaks one stage: a missing semicolon in vertex or geometry, an int assigned to a
// vec4, or a varying v declared vec4 in one stage and vec3 in the next. The message must name the
// stage, say whether compiling or linking failed, and carry words from the driver's log.
TEST_F(MeshBatchTest, ProgramsThatDoNotBuildThrowWithTheStageAndTheDriversLog) {
    const std::string vs = "#version 150\nin vec4 ciPosition;\nout vec4 v;\n"
                           "void main() { gl_Position = ciPosition; v = ciPosition; }";
    struct Case {
        const char* name;
        std::string vertex, fragment;
        std::vector<std::string> mentions;
        std::string geometry = "";
    };
    const Case cases[] = {
        {"vertex syntax",
         "#version 150\nvoid main() { gl_Position = vec4(1) }",
         "#version 150\nvoid main() {}",
         {"vertex shader", "failed to compile", "error"}},
        {"fragment type",
         vs,
         "#version 150\nout vec4 oColor;\nvoid main() { oColor = 1; }",
         {"fragment shader", "failed to compile", "error"}},
        {"link: stages disagree on a type",
         vs,
         "#version 150\nin vec3 v;\nout vec4 oColor;\nvoid main() { oColor = vec4(v, 1.0); }",
         {"failed to link", "v"}},
        {"geometry syntax",
         vs,
         "#version 150\nout vec4 oColor;\nvoid main() { oColor = vec4(1.0); }",
         {"geometry shader", "failed to compile", "error"},
         "#version 150\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\nvoid main() { EmitVertex() }"},
    };
    for (const Case& c : cases) {
        try {
            gl::GlslProg::create(
                gl::GlslProg::Format().vertex(c.vertex).geometry(c.geometry).fragment(c.fragment).label("broken"));
            // Reached only when create returned; the catch below is then skipped and the case
            // counts as a failure.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const kit::Exception& e) {
            for (const std::string& m : c.mentions)
                EXPECT_NE(std::string(e.what()).find(m), std::string::npos) << c.name << ": " << e.what();
        }
    }
}
