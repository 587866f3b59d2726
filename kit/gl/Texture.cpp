// 2-D and cube-map textures, and drawing a 2-D texture. See Texture.h.
#include "kit/gl/Texture.h"

#include "kit/gl/Context.h"
#include "kit/gl/Debug.h"
#include "kit/gl/Exception.h"
#include "kit/gl/Fbo.h"
#include "kit/gl/Scoped.h"
#include "kit/gl/Shader.h"
#include "kit/gl/Wrapper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kit::gl {

namespace {

GLenum bindingQuery(GLenum target) {
    return target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D;
}

// Binds a texture on unit 0 for the guard's lifetime and puts unit 0's previous texture back.
class ScopedUnit0Bind {
public:
    ScopedUnit0Bind(GLenum target, GLuint id) : mTarget(target) {
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(bindingQuery(target), &mPrevious);
        glBindTexture(target, id);
    }
    ~ScopedUnit0Bind() { glBindTexture(mTarget, static_cast<GLuint>(mPrevious)); }
    ScopedUnit0Bind(const ScopedUnit0Bind&) = delete;
    ScopedUnit0Bind& operator=(const ScopedUnit0Bind&) = delete;

private:
    GLenum mTarget;
    GLint mPrevious = 0;
};

void setParameters(GLenum target, GLenum minFilter, GLenum magFilter, int maxLevel) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (target == GL_TEXTURE_CUBE_MAP)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, maxLevel);
}

// Index of the last mip level of a chain that halves down to 1 x 1.
int lastMipLevel(int width, int height) {
    int level = 0;
    for (int size = std::max(width, height); size > 1; size /= 2)
        ++level;
    return level;
}

void checkSize(int width, int height, const std::string& label) {
    if (width <= 0 || height <= 0)
        throw Exception("texture \"" + label + "\": invalid size " + std::to_string(width) + " x " +
                        std::to_string(height));
}

// Larger than the driver takes, the texture would be unusable and the program would run on.
void checkLargest(int width, int height, const std::string& label) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width <= largest && height <= largest)
        return;
    throw Exception("texture \"" + label + "\": " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is larger than the largest texture this driver makes (" + std::to_string(largest) + " x " +
                    std::to_string(largest) + ")");
}

} // namespace

TextureBase::TextureBase(GLenum target, const std::string& label)
    : mTarget(target), mGeneration(detail::liveGeneration()) {
    glGenTextures(1, &mId);
    ScopedUnit0Bind bind(mTarget, mId);
    detail::objectLabel(GL_TEXTURE, mId, label.c_str());
}

TextureBase::~TextureBase() {
    if (detail::isLive(mGeneration))
        glDeleteTextures(1, &mId);
}

void TextureBase::bind(uint8_t textureUnit) const {
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(mTarget, mId);
    if (textureUnit != 0)
        glActiveTexture(GL_TEXTURE0);
}

void TextureBase::generateMipmaps() const {
    ScopedUnit0Bind bind(mTarget, mId);
    glGenerateMipmap(mTarget);
}

void TextureBase::unbind(uint8_t textureUnit) const {
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(mTarget, 0);
    if (textureUnit != 0)
        glActiveTexture(GL_TEXTURE0);
}

Texture2d::Texture2d(int width, int height, const Format& format, const std::string& label)
    : TextureBase(GL_TEXTURE_2D, label), mWidth(width), mHeight(height), mTopDown(format.isTopDown()) {}

Texture2dRef Texture2d::create(int width, int height, const Format& format) {
    return create(nullptr, GL_RGBA, width, height, format);
}

Texture2dRef Texture2d::create(const void* data, GLenum dataFormat, int width, int height, const Format& format) {
    const std::string label = format.getLabel().empty() ? "texture" : format.getLabel();
    checkSize(width, height, label);
    checkLargest(width, height, label);
    Texture2dRef tex(new Texture2d(width, height, format, label));
    ScopedUnit0Bind bind(GL_TEXTURE_2D, tex->mId);
    setParameters(GL_TEXTURE_2D, GL_LINEAR, GL_LINEAR, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, dataFormat, GL_UNSIGNED_BYTE, data);
    return tex;
}

Texture2dRef Texture2d::create(const ImageSourceRef& image, const Format& format) {
    Format named = format;
    if (named.getLabel().empty())
        named.label(image->getName());
    const int width = image->getWidth(), height = image->getHeight();
    const uint8_t* pixels = image->getPixels().data();
    if (format.isTopDown())
        return create(pixels, GL_RGBA, width, height, named);
    // Bottom row first, so that t = 0 is the image's bottom edge: the image's rows are uploaded in reverse
    // order, straight from its own buffer, so no flipped copy of the image is ever made.
    Texture2dRef tex = create(nullptr, GL_RGBA, width, height, named);
    const size_t row = static_cast<size_t>(width) * 4;
    ScopedUnit0Bind bind(GL_TEXTURE_2D, tex->mId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int y = 0; y < height; ++y)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height - 1 - y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels + static_cast<size_t>(y) * row);
    return tex;
}

void Texture2d::update(const void* data, GLenum dataFormat, GLenum dataType, int mipLevel, int width, int height,
                       const glm::ivec2& offset) {
    ScopedUnit0Bind bind(GL_TEXTURE_2D, mId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, mipLevel, offset.x, offset.y, width, height, dataFormat, dataType, data);
    if (Fbo* fbo = Fbo::findByColorTexture(mId))
        fbo->noteDrawnUnknown();
}

TextureCubeMap::TextureCubeMap(int width, int height, const std::string& label)
    : TextureBase(GL_TEXTURE_CUBE_MAP, label), mWidth(width), mHeight(height) {}

TextureCubeMapRef TextureCubeMap::create(int faceWidth, int faceHeight, const Format& format) {
    const std::string label = format.getLabel().empty() ? "cube map" : format.getLabel();
    checkSize(faceWidth, faceHeight, label);
    TextureCubeMapRef tex(new TextureCubeMap(faceWidth, faceHeight, label));
    tex->mMipmapping = format.hasMipmapping();
    const int lastLevel = tex->mMipmapping ? lastMipLevel(faceWidth, faceHeight) : 0;
    ScopedUnit0Bind bind(GL_TEXTURE_CUBE_MAP, tex->mId);
    setParameters(GL_TEXTURE_CUBE_MAP, format.getMinFilter(), format.getMagFilter(), lastLevel);
    // Every level is allocated here, so the texture is complete before its first rebuild.
    for (int level = 0; level <= lastLevel; ++level) {
        const int w = std::max(1, faceWidth >> level), h = std::max(1, faceHeight >> level);
        for (GLenum face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
    }
    return tex;
}

TextureCubeMapRef TextureCubeMap::create(int faceWidth, int faceHeight, const std::string& label) {
    return create(faceWidth, faceHeight, Format().label(label));
}

namespace detail {

// A triangle that covers the level being drawn; the geometry stage sends it to all six faces (layers). Each
// fragment turns its place on its face into the direction of its texel's centre and samples the level above
// there, where four of that level's texels meet: the bilinear filter averages them.
const char* const kCubeMipmapVertexSource = R"(#version 150
void main() {
    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1), 0.0, 1.0);
}
)";

const char* const kCubeMipmapGeometrySource = R"(#version 150
layout(triangles) in;
layout(triangle_strip, max_vertices = 18) out;
out vec2 vFace;
flat out int vLayer;
void main() {
    for (int face = 0; face < 6; ++face) {
        for (int i = 0; i < 3; ++i) {
            gl_Layer = face;
            vLayer = face;
            vFace = gl_in[i].gl_Position.xy;
            gl_Position = gl_in[i].gl_Position;
            EmitVertex();
        }
        EndPrimitive();
    }
}
)";

// The directions follow OpenGL's cube-map face table (s and t of each face).
const char* const kCubeMipmapFragmentSource = R"(#version 150
uniform samplerCube uSource;
in vec2 vFace;
flat in int vLayer;
out vec4 oColor;
void main() {
    vec2 p = vFace;
    vec3 d;
    if (vLayer == 0) d = vec3(1.0, -p.y, -p.x);
    else if (vLayer == 1) d = vec3(-1.0, -p.y, p.x);
    else if (vLayer == 2) d = vec3(p.x, 1.0, p.y);
    else if (vLayer == 3) d = vec3(p.x, -1.0, -p.y);
    else if (vLayer == 4) d = vec3(p.x, -p.y, 1.0);
    else d = vec3(-p.x, -p.y, -1.0);
    oColor = texture(uSource, d);
}
)";

GlslProgRef buildCubeMipmapProgram() {
    return GlslProg::create(GlslProg::Format()
                                .vertex(kCubeMipmapVertexSource)
                                .geometry(kCubeMipmapGeometrySource)
                                .fragment(kCubeMipmapFragmentSource)
                                .label("kit cube map mipmaps"));
}

} // namespace detail

// llvmpipe's glGenerateMipmap draws each face of each level on its own, and sixty small passes cost about
// twice what ten layered ones do.
void TextureCubeMap::generateMipmaps() const {
    const int lastLevel = lastMipLevel(mWidth, mHeight);
    if (!mMipmapping || lastLevel == 0)
        return;
    Context* ctx = context();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const bool blend = glIsEnabled(GL_BLEND), depthTest = glIsEnabled(GL_DEPTH_TEST);
    ScopedUnit0Bind bind(GL_TEXTURE_CUBE_MAP, mId);
    const GLenum parameters[4] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_BASE_LEVEL,
                                  GL_TEXTURE_MAX_LEVEL};
    GLint values[4] = {};
    for (int i = 0; i < 4; ++i)
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, parameters[i], &values[i]);
    ctx->pushFramebuffer(GL_FRAMEBUFFER);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    detail::objectLabel(GL_FRAMEBUFFER, framebuffer, "kit cube map mipmaps");
    ScopedGlslProg prog(ctx->getCubeMipmapProgram());
    glBindVertexArray(ctx->getEmptyVertexArray());
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    for (int level = 1; level <= lastLevel; ++level) {
        // Only the level above can be sampled, so drawing into this one is no feedback loop.
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, level - 1);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, level - 1);
        glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, mId, level);
        glViewport(0, 0, std::max(1, mWidth >> level), std::max(1, mHeight >> level));
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ctx->countDrawCall();
    }
    for (int i = 0; i < 4; ++i)
        glTexParameteri(GL_TEXTURE_CUBE_MAP, parameters[i], values[i]);
    glBindVertexArray(0);
    glDeleteFramebuffers(1, &framebuffer);
    ctx->popFramebuffer(GL_FRAMEBUFFER);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    enable(GL_BLEND, blend);
    enable(GL_DEPTH_TEST, depthTest);
}

namespace {

// The framebuffer's pixel that a point of the current model space lands on, or false when it does not land
// within 1/1000 of a pixel corner inside the viewport and the depth range.
bool pixelCorner(const glm::mat4& mvp, const GLint viewport[4], float x, float y, glm::ivec2& corner) {
    const glm::vec4 clip = mvp * glm::vec4(x, y, 0.0f, 1.0f);
    if (!(clip.w > 0.0f) || !(std::fabs(clip.z) < clip.w))
        return false;
    const float wx =
        (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(viewport[2]) + static_cast<float>(viewport[0]);
    const float wy =
        (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(viewport[3]) + static_cast<float>(viewport[1]);
    const float rx = std::round(wx), ry = std::round(wy);
    if (!(std::fabs(wx - rx) < 1e-3f) || !(std::fabs(wy - ry) < 1e-3f))
        return false;
    corner = glm::ivec2(static_cast<int>(rx), static_cast<int>(ry));
    return corner.x >= viewport[0] && corner.y >= viewport[1] && corner.x <= viewport[0] + viewport[2] &&
           corner.y <= viewport[1] + viewport[3];
}

// A framebuffer's colour texture drawn at its own size onto whole pixels, untinted, unblended, with no test
// or mask that a blit would not also apply: the draw is a copy, and a blit copies the same texels for less.
// False (nothing done) where the two could differ.
bool blitCopy(const Texture2d& texture, const Rectf& r) {
    Fbo* source = fastPaths() ? Fbo::findByColorTexture(texture.getId()) : nullptr;
    Context* ctx = context();
    if (source == nullptr || source->getWidth() != texture.getWidth() || source->getHeight() != texture.getHeight() ||
        glm::vec4(ctx->getCurrentColor()) != glm::vec4(1.0f))
        return false;
    for (const GLenum capability : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_FRAMEBUFFER_SRGB,
                                    GL_RASTERIZER_DISCARD, GL_COLOR_LOGIC_OP})
        if (glIsEnabled(capability))
            return false;
    GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLint drawFramebuffer = 0, readFramebuffer = 0, samples = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    if (!mask[0] || !mask[1] || !mask[2] || !mask[3] || samples != 0 ||
        static_cast<GLuint>(drawFramebuffer) == source->getId())
        return false;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const glm::mat4 mvp = ctx->projectionMatrix() * ctx->viewMatrix() * ctx->modelMatrix();
    glm::ivec2 corners[4];
    const glm::vec2 points[4] = {{r.x1, r.y1}, {r.x2, r.y1}, {r.x1, r.y2}, {r.x2, r.y2}};
    for (int i = 0; i < 4; ++i)
        if (!pixelCorner(mvp, viewport, points[i].x, points[i].y, corners[i]))
            return false;
    // An unrotated rectangle, one pixel per texel, left edge on the left.
    const int w = texture.getWidth(), h = texture.getHeight();
    const int x1 = corners[0].x, x2 = corners[1].x, yTop = corners[0].y, yBottom = corners[2].y;
    if (corners[2].x != x1 || corners[3].x != x2 || corners[1].y != yTop || corners[3].y != yBottom || x2 - x1 != w ||
        std::abs(yTop - yBottom) != h)
        return false;
    // The texture's top row (t = 1, or t = 0 when stored top-down) lies at the rectangle's top edge.
    const int dstY0 = texture.isTopDown() ? yTop : yBottom, dstY1 = texture.isTopDown() ? yBottom : yTop;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source->getId());
    glBlitFramebuffer(0, 0, w, h, x1, dstY0, x2, dstY1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    ctx->countDrawCall();
    if (Fbo* target = Fbo::getBoundForDrawing())
        target->noteDrawn(Area(x1, std::min(yTop, yBottom), x2, std::max(yTop, yBottom)));
    return true;
}

} // namespace

void draw(const Texture2dRef& texture, const glm::vec2& offset) {
    const Rectf rect(offset.x, offset.y, offset.x + static_cast<float>(texture->getWidth()),
                     offset.y + static_cast<float>(texture->getHeight()));
    if (blitCopy(*texture, rect))
        return;
    draw(texture, rect);
}

void draw(const Texture2dRef& texture, const Rectf& r) {
    // The texture's top row lies at t = 1, or at t = 0 when it was stored top-down.
    const float top = texture->isTopDown() ? 0.0f : 1.0f, bottom = 1.0f - top;
    Context* ctx = context();
    const glm::vec4 c(ctx->getCurrentColor());
    const Context::Vertex v[4] = {{{r.x1, r.y1, 0, 1}, c, {0, top}},
                                  {{r.x2, r.y1, 0, 1}, c, {1, top}},
                                  {{r.x1, r.y2, 0, 1}, c, {0, bottom}},
                                  {{r.x2, r.y2, 0, 1}, c, {1, bottom}}};
    ScopedUnit0Bind bind(GL_TEXTURE_2D, texture->getId());
    ctx->drawVertices(GL_TRIANGLE_STRIP, v, 4, *ctx->getStockProgram(ShaderDef::kColor | ShaderDef::kTexture));
}

} // namespace kit::gl
