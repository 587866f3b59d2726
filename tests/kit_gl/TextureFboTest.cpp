// Textures and framebuffers on llvmpipe: which way up images, top-down sprites, raw data and framebuffer
// colour textures appear; point sprites sized per vertex; framebuffer formats, the binding stack and
// failures; cube-map faces as a direction samples them.
#include "kit/gl/gl.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/TestShaders.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <epoxy/gl.h>

#include <cstdio>
#include <random>
#include <string>

using kit::ColorA;
using kit::Rectf;
using kit::test::GlTest;
namespace gl = kit::gl;
namespace geom = kit::geom;

namespace {

// Expected colours are 8-bit RGBA so they compare directly with the u8vec4 texels that the
// read-back helpers return.
const glm::u8vec4 kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kBlack(0, 0, 0, 255);

// A 4 x 4 PNG whose top two rows are red and bottom two rows blue.
std::string writeRedOverBluePng() {
    // Four rows of four RGBA pixels, stored row by row with row 0 first.
    std::vector<uint8_t> px(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Rows 0 and 1 are red and rows 2 and 3 are blue; a PNG's first row is the top of the
            // image.
            const glm::u8vec4 c = y < 2 ? kRed : kBlue;
            for (int k = 0; k < 4; ++k)
                px[(y * 4 + x) * 4 + k] = c[k];
        }
    // A relative path, so the file lands in the working directory; the first test deletes it when
    // it ends.
    const std::string path = "red_over_blue.png";
    // Four components per pixel and a stride of 16 bytes per row, which is 4 pixels times 4 bytes.
    stbi_write_png(path.c_str(), 4, 4, 4, px.data(), 16);
    return path;
}

// pointBatch maps the per-vertex size attribute to the name vSize for this vertex source.
const char* const kSpriteVs = kit::test::kPointSizeVertexSource;

// gl_PointCoord runs across the whole sprite, so each sprite shows the entire texture. By default
// its t is 0 at the sprite's top edge. The texel colour is multiplied by the vertex colour.
const char* kSpriteFs = R"(#version 150
uniform sampler2D uTexture;
in vec4 color;
out vec4 oColor;
void main() { oColor = color * texture(uTexture, gl_PointCoord); })";

// A new program is compiled on every call.
gl::GlslProgRef spriteProgram() {
    return gl::GlslProg::create(gl::GlslProg::Format().vertex(kSpriteVs).fragment(kSpriteFs));
}

// One white point sprite of `size` pixels at (x, y) in window pixels.
gl::BatchRef pointBatch(const gl::GlslProgRef& prog, const std::vector<glm::vec4>& positions,
                        const std::vector<float>& sizes) {
    // All three attribute buffers take their lengths from the vectors passed in, so positions and
    // sizes need the same number of entries.
    const uint32_t n = static_cast<uint32_t>(positions.size());
    // Every vertex is opaque white, so the sprite shows its texture without a tint.
    std::vector<glm::vec4> colors(n, glm::vec4(1.0f));
    // Each attribute has its own layout and buffer, so bufferAttrib can fill each one by its
    // semantic alone.
    auto mesh = gl::VboMesh::create(n, GL_POINTS,
                                    {gl::VboMesh::Layout().usage(GL_DYNAMIC_DRAW).attrib(geom::POSITION, 4),
                                     gl::VboMesh::Layout().usage(GL_DYNAMIC_DRAW).attrib(geom::COLOR, 4),
                                     gl::VboMesh::Layout().usage(GL_STATIC_DRAW).attrib(geom::CUSTOM_0, 1)});
    mesh->bufferAttrib(geom::POSITION, positions.size() * sizeof(glm::vec4), positions.data());
    mesh->bufferAttrib(geom::COLOR, colors.size() * sizeof(glm::vec4), colors.data());
    mesh->bufferAttrib(geom::CUSTOM_0, sizes.size() * sizeof(float), sizes.data());
    // The mapping ties the CUSTOM_0 buffer, the per-vertex sizes, to the shader input named vSize.
    return gl::Batch::create(mesh, prog, {{geom::CUSTOM_0, "vSize"}});
}

} // namespace

class TextureFboTest : public GlTest {};

// The checks read rows 20 and 44. A 64-pixel sprite centred on (32, 32) covers pixels 0 to 63, so
// those rows fall in its upper and lower halves.
TEST_F(TextureFboTest, ImagesAndFramebufferTexturesAppearUprightWhereTheFrameworkPutsThem) {
    const std::string png = writeRedOverBluePng();
    auto image = kit::loadImage(png);
    auto upright = gl::Texture2d::create(image);
    // With loadTopDown, a point sprite shows this texture the right way up while the default
    // texture appears flipped, as the cases below expect.
    auto topDown = gl::Texture2d::create(image, gl::Texture2d::Format().loadTopDown());
    // Raw rows are stored as given: the first row lies at t = 0, the bottom when drawn.
    std::vector<uint8_t> raw(image->getPixels());
    auto rawTex = gl::Texture2d::create(raw.data(), GL_RGBA, 4, 4);
    // A framebuffer drawn with the window matrices of its own size: red in the top half.
    auto fbo = gl::Fbo::create(kWidth, kHeight);
    fbo->bindFramebuffer();
    // The matrices are pushed so that the framebuffer's window matrices don't carry over into the
    // window draws that follow.
    gl::pushMatrices();
    gl::setMatricesWindow(kWidth, kHeight);
    gl::clear(ColorA(0, 0, 1, 1));
    gl::color(1, 0, 0);
    gl::drawSolidRect(Rectf(0, 0, kWidth, kHeight / 2));
    gl::popMatrices();
    // Unbinding makes the draws in the cases go to the window again.
    gl::Fbo::unbindFramebuffer();

    // The stock texture shader samples unit 0 through the rect's own texture coordinates, which
    // are used here for the framebuffer's texture.
    auto blurQuadProgram = gl::getStockShader(gl::ShaderDef().texture());
    auto windowRect = gl::Batch::create(geom::Rect(Rectf(0, 0, kWidth, kHeight)), blurQuadProgram);
    auto sprites = pointBatch(spriteProgram(), {{32, 32, 0, 1}}, {64.0f});
    // Without this setting the vSize written by the vertex shader is ignored and the sprite is
    // drawn at the fixed point size.
    gl::enable(GL_PROGRAM_POINT_SIZE);

    struct Case {
        const char* name;
        std::function<void()> drawIt;
        glm::u8vec4 top, bottom;
    };
    // Drawn into a rect, both image textures are red on top. In a sprite, the row stored at t = 0
    // lands on top: red for the top-down texture and blue for the default one. The raw texture
    // carries no flag and shows its first, red row at the bottom. The comma operator runs bind,
    // draw and unbind from left to right.
    const Case cases[] = {
        {"image, draw into rect", [&] { gl::draw(upright, Rectf(0, 0, kWidth, kHeight)); }, kRed, kBlue},
        {"top-down image, draw into rect", [&] { gl::draw(topDown, Rectf(0, 0, kWidth, kHeight)); }, kRed, kBlue},
        {"top-down image, point sprite", [&] { topDown->bind(), sprites->draw(), topDown->unbind(); }, kRed, kBlue},
        {"image, point sprite (upside down)", [&] { upright->bind(), sprites->draw(), upright->unbind(); }, kBlue,
         kRed},
        {"raw rows, draw into rect", [&] { gl::draw(rawTex, Rectf(0, 0, kWidth, kHeight)); }, kBlue, kRed},
        {"framebuffer texture at its own size", [&] { gl::draw(fbo->getColorTexture(), glm::vec2(0, 0)); }, kRed,
         kBlue},
        {"framebuffer texture on a geom::Rect batch",
         [&] { fbo->bindTexture(0), windowRect->draw(), fbo->unbindTexture(0); }, kRed, kBlue},
    };
    for (const Case& c : cases) {
        gl::clear(ColorA(0, 0, 0, 1));
        // The colour goes back to white because the framebuffer pass set it to red, and every draw
        // is tinted by the current colour.
        gl::color(1, 1, 1);
        c.drawIt();
        const auto p = gl().readWindow();
        EXPECT_EQ(p.at(32, 20), c.top) << c.name;
        EXPECT_EQ(p.at(32, 44), c.bottom) << c.name;
    }
    // The point-size setting and the temporary PNG are cleared up so that later tests don't see
    // them.
    gl::disable(GL_PROGRAM_POINT_SIZE);
    std::remove(png.c_str());
}

TEST_F(TextureFboTest, UpdateReplacesTheWholeTextureAndDrawTintsByTheCurrentColour) {
    // 8 x 8 texels, every byte 255: opaque white.
    std::vector<uint8_t> pixels(8 * 8 * 4, 255);
    auto tex = gl::Texture2d::create(pixels.data(), GL_RGBA, 8, 8);
    // Clearing byte 0 of each 4-byte texel zeroes its red channel.
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = 0; // cyan
    // Level 0 is replaced in full, all 8 x 8 texels from offset (0, 0).
    tex->update(pixels.data(), GL_RGBA, GL_UNSIGNED_BYTE, 0, 8, 8, glm::ivec2(0, 0));
    gl::clear(ColorA(0, 0, 0, 1));
    // A red tint of 0.5 shows whether the update took effect: white texels would read back as
    // (128, 255, 255), while cyan ones stay (0, 255, 255).
    gl::color(ColorA(0.5f, 1.0f, 1.0f, 1.0f));
    // At its own size from (10, 10) the texture covers pixels 10 to 17, so 13 is inside and 9 and
    // 18 are just outside.
    gl::draw(tex, glm::vec2(10, 10));
    const auto p = gl().readWindow();
    EXPECT_EQ(p.at(13, 13), glm::u8vec4(0, 255, 255, 255));
    EXPECT_EQ(p.at(9, 13), kBlack) << "drawn at its own size from the offset";
    EXPECT_EQ(p.at(18, 13), kBlack);
    // Starting from -1 means a query that writes nothing cannot pass as 0.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "draw leaves unit 0 as it found it";
}

TEST_F(TextureFboTest, PointSpritesTakeTheirSizeFromTheVertexAttribute) {
    std::vector<uint8_t> white(4 * 4 * 4, 255);
    auto tex = gl::Texture2d::create(white.data(), GL_RGBA, 4, 4, gl::Texture2d::Format().loadTopDown());
    // The sprites are 4 and 10 pixels wide, centred on rows 16 and 44. Their row spans do not
    // overlap, so each counted row crosses only one sprite.
    auto sprites = pointBatch(spriteProgram(), {{16, 16, 0, 1}, {44, 44, 0, 1}}, {4.0f, 10.0f});
    gl::enable(GL_PROGRAM_POINT_SIZE, true);
    gl::clear(ColorA(0, 0, 0, 1));
    // uTexture is never set, so it keeps the default value 0 and samples unit 0, where the texture
    // is bound here.
    tex->bind(0);
    sprites->draw();
    tex->unbind(0);
    gl::disable(GL_PROGRAM_POINT_SIZE);
    const auto p = gl().readWindow();
    // The function counts the lit pixels across a full row of the window, which gives the sprite's
    // width on that row.
    auto widthOfRow = [&](int y) {
        int n = 0;
        for (int x = 0; x < kWidth; ++x)
            n += p.at(x, y).r > 127;
        return n;
    };
    EXPECT_EQ(widthOfRow(16), 4);
    EXPECT_EQ(widthOfRow(44), 10);
}

TEST_F(TextureFboTest, DefaultFramebufferHasDepthAndKeepsAlpha) {
    auto fbo = gl::Fbo::create(8, 8);
    EXPECT_EQ(fbo->getSize(), glm::ivec2(8, 8));
    fbo->bindFramebuffer();
    // The viewport has to match the 8 x 8 framebuffer, not the window.
    gl::viewport(0, 0, 8, 8);
    // Clearing to alpha 0 makes sure that the alpha read back is the one the draw wrote.
    gl::clear(ColorA(0, 0, 0, 0));
    gl::enableDepthRead();
    gl::enableDepthWrite();
    gl::pushMatrices();
    gl::setMatricesWindow(8, 8);
    // Translations add up: the red rect sits at z 0.5 and the green one at 0.5 - 1 = -0.5.
    gl::translate(0.0f, 0.0f, 0.5f);
    // This test enables no blending, so the colour is written as it is: 0.25 * 255 = 63.75, which
    // is stored as 64.
    gl::color(ColorA(1, 0, 0, 0.25f));
    gl::drawSolidRect(Rectf(0, 0, 8, 8));
    gl::translate(0.0f, 0.0f, -1.0f);
    gl::color(0, 1, 0);
    gl::drawSolidRect(Rectf(0, 0, 8, 8)); // behind: hidden by the depth test
    gl::popMatrices();
    gl::disableDepthRead();
    // This read has to happen while the framebuffer is still bound, before the unbind below.
    const auto p = gl().readBound(8, 8);
    EXPECT_EQ(p.at(4, 4), glm::u8vec4(255, 0, 0, 64));
    gl::Fbo::unbindFramebuffer();
}

// The read-back helpers against llvmpipe's unfinished reads: a heavy pass samples a framebuffer's texture,
// the framebuffer is drawn again, the window is drawn into, and both helpers must see the new colour.
TEST_F(TextureFboTest, ReadBackSeesThePassJustDrawnWhileAnEarlierPassSamplingItIsStillQueued) {
    auto small = gl::Fbo::create(256, 256), big = gl::Fbo::create(1024, 1024);
    // The raw id lets readTexture read the texture directly, without going through the framebuffer
    // object.
    const GLuint texture = small->getColorTexture()->getId();
    int staleTexture = 0, staleRead = 0;
    // k runs from 8 to 4 * 59 + 8 = 244 and is different in every round, so a value left from an
    // earlier round can never match.
    for (int i = 0; i < 60; ++i) {
        const uint8_t k = static_cast<uint8_t>(4 * i + 8);
        big->bindFramebuffer();
        gl::viewport(0, 0, 1024, 1024);
        gl::setMatricesWindow(1024, 1024);
        // Thirty full-size draws sample small's texture before small is cleared, which puts heavy
        // work that reads it in the queue ahead of the clear.
        for (int n = 0; n < 30; ++n)
            gl::draw(small->getColorTexture(), Rectf(0, 0, 1024, 1024));
        small->bindFramebuffer();
        gl::viewport(0, 0, 256, 256);
        // The new colour k is written only after the queued passes that sample the old contents.
        gl::clear(ColorA(k / 255.0f, 0, 0, 1));
        gl::Fbo::unbindFramebuffer();
        gl::viewport(0, 0, kWidth, kHeight);
        // Drawing into the window comes last, after the write that the reads have to see.
        gl::clear(ColorA(0, 0, 1, 1));
        staleTexture += kit::test::readTexture(GL_TEXTURE_2D, texture, GL_TEXTURE_2D, 0, 256, 256).at(128, 128).r != k;
        // Only the read binding changes, so readBound reads small while the window stays bound for
        // drawing.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, small->getId());
        staleRead += gl().readBound(256, 256).at(128, 128).r != k;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    EXPECT_EQ(staleTexture, 0) << "texture reads that missed the last pass";
    EXPECT_EQ(staleRead, 0) << "framebuffer reads that missed the last pass";
    gl().reset();
}

TEST_F(TextureFboTest, FramebufferStackRestoresTheBinding) {
    auto a = gl::Fbo::create(4, 4), b = gl::Fbo::create(4, 4);
    a->bindFramebuffer();
    // The push records a, the binding that is current at that moment.
    gl::context()->pushFramebuffer();
    b->bindFramebuffer();
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(b->getId()));
    gl::context()->popFramebuffer();
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(a->getId()));
    gl::Fbo::unbindFramebuffer();
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

// The test expects each creation to throw a kit::Exception whose message mentions "framebuffer".
TEST_F(TextureFboTest, FramebufferThatCannotBeMadeThrowsWithTheReason) {
    for (auto make : {std::function<void()>([] { gl::Fbo::create(0, 16); }),
                      std::function<void()>([] { gl::FboCubeMap::create(16, -1); })}) {
        try {
            make();
            // This line is reached only if make() returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const kit::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("framebuffer"), std::string::npos) << e.what();
        }
    }
    // The driver's own verdict: a depth attachment larger than the colour texture cannot be.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // One pixel wider than GL_MAX_RENDERBUFFER_SIZE is over the driver's limit.
    EXPECT_THROW(gl::Fbo::create(maxSize + 1, 1), kit::Exception);
    gl().reset(); // the oversize request also raised an OpenGL error, which is the point here
}

TEST_F(TextureFboTest, EachDirectionSamplesWhatWasDrawnThatWayInTheCubeMap) {
    const glm::vec3 eye(0, 10, 0);
    struct Marker {
        glm::vec3 direction;
        ColorA color;
    };
    // Markers off the face centres, so that a face drawn the wrong way round samples black.
    const Marker markers[] = {
        {{1, 0.4f, 0.2f}, {1, 0, 0, 1}},   {{-1, -0.3f, 0.4f}, {0, 1, 0, 1}}, {{0.3f, 1, -0.4f}, {0, 0, 1, 1}},
        {{-0.4f, -1, 0.3f}, {1, 1, 0, 1}}, {{0.2f, 0.4f, 1}, {1, 0, 1, 1}},   {{-0.4f, -0.2f, -1}, {0, 1, 1, 1}},
    };
    auto cubeFbo = gl::FboCubeMap::create(32, 32);
    // The stock colour shader makes gl::color the colour of each marker.
    auto stockColorCube = gl::Batch::create(geom::Cube(), gl::getStockShader(gl::ShaderDef().color()));

    gl::pushMatrices();
    // Pushing the framebuffer and the matrices brings back the window binding and its matrices
    // once the six faces are drawn.
    gl::context()->pushFramebuffer();
    gl::viewport(0, 0, 32, 32);
    // The six face enums are consecutive in OpenGL, so incrementing walks through all of them.
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        // A 90-degree field of view with an aspect ratio of 1 gives each face a frustum that
        // exactly meets its neighbours'.
        gl::setProjectionMatrix(kit::CameraPersp(32, 32, 90.0f, 1.0f, 1000.0f).getProjectionMatrix());
        gl::setViewMatrix(gl::FboCubeMap::calcViewMatrix(face, eye));
        cubeFbo->bindFramebufferFace(face);
        gl::clear(ColorA(0, 0, 0, 1));
        // Every marker is drawn on every face; only the ones inside that face's frustum reach its
        // pixels.
        for (const Marker& m : markers) {
            gl::pushMatrices();
            // The pushed model matrix is a copy of the current one, so it is reset to identity
            // before placing the marker.
            gl::setModelMatrix(glm::mat4(1.0f));
            // The direction is normalised only for placement, putting each marker 10 units from
            // the eye. The lookup below uses it unnormalised, and a cube-map lookup depends only
            // on direction, not length.
            gl::translate(eye + glm::normalize(m.direction) * 10.0f);
            gl::scale(glm::vec3(2.0f));
            gl::color(m.color);
            stockColorCube->draw();
            gl::popMatrices();
        }
    }
    gl::context()->popFramebuffer();
    gl::popMatrices();
    gl::viewport(0, 0, kWidth, kHeight);

    // uDir is the same for every fragment, so the whole quad, and pixel (32, 32) with it, takes
    // the one texel seen in that direction.
    auto sample = gl::GlslProg::create(gl::GlslProg::Format()
                                           .vertex("#version 150\nuniform mat4 ciModelViewProjection;\n"
                                                   "in vec4 ciPosition;\n"
                                                   "void main() { gl_Position = ciModelViewProjection * ciPosition; }")
                                           .fragment("#version 150\nuniform samplerCube uCube;\nuniform vec3 uDir;\n"
                                                     "out vec4 oColor;\n"
                                                     "void main() { oColor = texture(uCube, uDir); }"));
    auto quad = gl::Batch::create(geom::Rect(Rectf(0, 0, kWidth, kHeight)), sample);
    // Unit 0 is the default for the sampler uCube, which is never set.
    cubeFbo->bindTexture(0, GL_COLOR_ATTACHMENT0);
    for (const Marker& m : markers) {
        sample->uniform("uDir", m.direction);
        quad->draw();
        // Every channel of a marker colour is 0 or 1, which converts exactly to 0 or 255.
        const glm::u8vec4 expected(m.color.r * 255, m.color.g * 255, m.color.b * 255, 255);
        EXPECT_EQ(gl().readWindow().at(32, 32), expected)
            << "direction " << m.direction.x << ", " << m.direction.y << ", " << m.direction.z;
    }
    cubeFbo->unbindTexture(0, GL_COLOR_ATTACHMENT0);
}

TEST_F(TextureFboTest, CubeMapFramebufferIsMipmappedAndRebuildsItsLevelsWhenBoundAfterADraw) {
    auto cubeFbo = gl::FboCubeMap::create(32, 32);
    auto plain = gl::TextureCubeMap::create(32, 32);
    const GLuint fboCube = cubeFbo->getTextureCubeMap()->getId();

    // The framebuffer's cube map as the framework's default format has it, beside a plain cube map.
    struct Param {
        const char* name;
        GLenum pname;
        GLint framebuffer, plain;
    };
    // A 32-pixel face has levels 32, 16, 8, 4, 2 and 1, indices 0 to 5, hence a maximum level of
    // 5. The plain cube map has only level 0.
    const Param params[] = {
        {"minification", GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST},
        {"magnification", GL_TEXTURE_MAG_FILTER, GL_NEAREST, GL_NEAREST},
        {"wrap s", GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {"wrap t", GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {"wrap r", GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
        {"last level (32 down to 1)", GL_TEXTURE_MAX_LEVEL, 5, 0},
    };
    for (const Param& p : params) {
        for (const auto& [id, expected] : {std::pair(fboCube, p.framebuffer), std::pair(plain->getId(), p.plain)}) {
            GLint value = -1;
            glBindTexture(GL_TEXTURE_CUBE_MAP, id);
            glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, p.pname, &value);
            EXPECT_EQ(value, expected) << p.name << (id == fboCube ? ", framebuffer" : ", plain");
        }
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, fboCube);
    GLint format = 0, width = 0;
    // Level 5 of a face is 1 x 1. Querying it shows that storage exists down to the last level.
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 5, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 5, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(format, GL_RGBA8);
    EXPECT_EQ(width, 1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    // Its icosahedra are drawn with depth testing: a depth buffer comes with it.
    cubeFbo->bindFramebufferFace(GL_TEXTURE_CUBE_MAP_POSITIVE_X);
    GLint depthType = 0, depthBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &depthType);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &depthBits);
    EXPECT_EQ(depthType, GL_RENDERBUFFER);
    EXPECT_EQ(depthBits, 24);
    gl::Fbo::unbindFramebuffer();

    // The function clears one face of level 0 through the framebuffer, then unbinds it.
    auto paintFace = [&](GLenum face, const ColorA& c) {
        cubeFbo->bindFramebufferFace(face);
        gl::viewport(0, 0, 32, 32);
        gl::clear(c);
        gl::Fbo::unbindFramebuffer();
    };
    // Level 1 (16 x 16) of a face, read without going through the framebuffer (which would rebuild it).
    auto level1 = [&](GLenum face) {
        return kit::test::readTexture(GL_TEXTURE_CUBE_MAP, fboCube, face, 1, 16, 16).at(8, 8);
    };
    const glm::u8vec4 green(0, 255, 0, 255);
    // After drawing to a face, binding the texture rebuilds the levels below it.
    paintFace(GL_TEXTURE_CUBE_MAP_POSITIVE_X, ColorA(1, 0, 0, 1));
    cubeFbo->bindTexture(0, GL_COLOR_ATTACHMENT0);
    cubeFbo->unbindTexture(0, GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(level1(GL_TEXTURE_CUBE_MAP_POSITIVE_X), kRed) << "rebuilt when bound after the draw";

    paintFace(GL_TEXTURE_CUBE_MAP_POSITIVE_X, ColorA(0, 1, 0, 1));
    paintFace(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, ColorA(0, 0, 1, 1));
    EXPECT_EQ(level1(GL_TEXTURE_CUBE_MAP_POSITIVE_X), kRed) << "not rebuilt by drawing alone";
    // Binding the texture once after both faces were painted must rebuild the levels of both.
    cubeFbo->bindTexture(0, GL_COLOR_ATTACHMENT0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(fboCube)) << "bound to unit 0";
    EXPECT_EQ(level1(GL_TEXTURE_CUBE_MAP_POSITIVE_X), green) << "rebuilt once for all faces drawn";
    EXPECT_EQ(level1(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z), kBlue);

    paintFace(GL_TEXTURE_CUBE_MAP_POSITIVE_X, ColorA(1, 0, 0, 1));
    // The return value is not used; fetching the texture is enough to rebuild the levels.
    cubeFbo->getTextureCubeMap();
    EXPECT_EQ(level1(GL_TEXTURE_CUBE_MAP_POSITIVE_X), kRed) << "rebuilt when fetched after the draw";
}

TEST_F(TextureFboTest, CubeMapMipLevelsHoldTheMeansOfTheTexelsAboveAndTheRebuildPutsTheStateBack) {
    auto cube = gl::TextureCubeMap::create(64, 64, gl::TextureCubeMap::Format().mipmap());
    // A fixed seed makes the noise, and so any failure, the same on every run.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(64 * 64 * 4);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->getId());
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        // Each face gets fresh noise, so a level copied from the wrong face would not match.
        for (uint8_t& byte : noise)
            byte = static_cast<uint8_t>(random() & 0xff);
        // Only level 0 is uploaded; the levels below it hold whatever generateMipmaps produces.
        glTexSubImage2D(face, 0, 0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, noise.data());
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    // Somebody else's state, which the rebuild must leave as it found it.
    auto target = gl::Fbo::create(8, 8);
    target->bindFramebuffer();
    // The viewport values are unusual, so a reset to a default would not match them by chance.
    gl::viewport(1, 2, 5, 6);
    gl::enableAlphaBlending();
    gl::enableDepthRead();
    auto program = gl::getStockShader(gl::ShaderDef().color());
    program->bind();
    cube->generateMipmaps();
    struct Kept {
        const char* name;
        GLenum query;
        std::vector<GLint> expected;
    };
    // Each expected vector has as many values as the query writes: four for the viewport, one for
    // the rest. got is sized to match, so glGetIntegerv has room for them.
    const Kept kept[] = {
        {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, {static_cast<GLint>(target->getId())}},
        {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING, {static_cast<GLint>(target->getId())}},
        {"viewport", GL_VIEWPORT, {1, 2, 5, 6}},
        {"program", GL_CURRENT_PROGRAM, {static_cast<GLint>(program->getHandle())}},
        {"vertex array", GL_VERTEX_ARRAY_BINDING, {0}},
        {"cube map on unit 0", GL_TEXTURE_BINDING_CUBE_MAP, {0}},
    };
    for (const Kept& k : kept) {
        std::vector<GLint> got(k.expected.size());
        glGetIntegerv(k.query, got.data());
        EXPECT_EQ(got, k.expected) << k.name;
    }
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->getId());
    // A 64-pixel face has levels 64 down to 1, indices 0 to 6.
    for (const auto& [parameter, expected] : {std::pair<GLenum, GLint>(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR),
                                              {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
                                              {GL_TEXTURE_BASE_LEVEL, 0},
                                              {GL_TEXTURE_MAX_LEVEL, 6}}) {
        GLint value = -1;
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, parameter, &value);
        EXPECT_EQ(value, expected) << "texture parameter 0x" << std::hex << parameter;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    // This undoes the state set up before generateMipmaps.
    gl::disableBlending();
    gl::disableDepthRead();
    gl::Fbo::unbindFramebuffer();

    // Each texel of each level is the mean of the 2 x 2 texels above it, on every face, down to 1 x 1.
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        // Level 1 is 32 x 32; the loop halves the size down to 1 x 1, level 6, and reads the level
        // above at twice the size.
        for (int level = 1, size = 32; size >= 1; ++level, size /= 2) {
            const auto above =
                kit::test::readTexture(GL_TEXTURE_CUBE_MAP, cube->getId(), face, level - 1, size * 2, size * 2);
            const auto here = kit::test::readTexture(GL_TEXTURE_CUBE_MAP, cube->getId(), face, level, size, size);
            int wrong = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const glm::vec4 mean =
                        (glm::vec4(above.at(2 * x, 2 * y)) + glm::vec4(above.at(2 * x + 1, 2 * y)) +
                         glm::vec4(above.at(2 * x, 2 * y + 1)) + glm::vec4(above.at(2 * x + 1, 2 * y + 1))) /
                        4.0f;
                    const glm::vec4 diff = glm::abs(glm::vec4(here.at(x, y)) - mean);
                    // A difference above 1 in any channel counts as wrong; a mean such as 127.5
                    // may be stored as 127 or 128.
                    wrong += std::max(std::max(diff.r, diff.g), std::max(diff.b, diff.a)) > 1.0f;
                }
            }
            EXPECT_EQ(wrong, 0) << "face " << face - GL_TEXTURE_CUBE_MAP_POSITIVE_X << ", level " << level;
        }
    }
}
