// 2-D and cube-map textures, and drawing a 2-D texture. See Texture.h.
#include "kit/gl/Texture.h"

#include "kit/gl/Context.h"
#include "kit/gl/Debug.h"
#include "kit/gl/Exception.h"
#include "kit/gl/Scoped.h"
#include "kit/gl/Shader.h"
#include "kit/gl/Wrapper.h"

#include <algorithm>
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
    const std::string why = detail::sizeBeyondLargestTexture(width, height);
    if (!why.empty())
        throw Exception("texture \"" + label + "\": " + why);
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
    if (format.isTopDown())
        return create(image->getPixels().data(), GL_RGBA, image->getWidth(), image->getHeight(), named);
    // Bottom row first, so that t = 0 is the image's bottom edge.
    const size_t row = static_cast<size_t>(image->getWidth()) * 4;
    const std::vector<uint8_t>& src = image->getPixels();
    std::vector<uint8_t> flipped(src.size());
    for (int y = 0; y < image->getHeight(); ++y)
        std::memcpy(&flipped[y * row], &src[(image->getHeight() - 1 - y) * row], row);
    return create(flipped.data(), GL_RGBA, image->getWidth(), image->getHeight(), named);
}

void Texture2d::update(const void* data, GLenum dataFormat, GLenum dataType, int mipLevel, int width, int height,
                       const glm::ivec2& offset) {
    ScopedUnit0Bind bind(GL_TEXTURE_2D, mId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, mipLevel, offset.x, offset.y, width, height, dataFormat, dataType, data);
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

void draw(const Texture2dRef& texture, const glm::vec2& offset) {
    draw(texture, Rectf(offset.x, offset.y, offset.x + static_cast<float>(texture->getWidth()),
                        offset.y + static_cast<float>(texture->getHeight())));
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

namespace detail {

std::string sizeBeyondLargestTexture(uint32_t width, uint32_t height) {
    GLint largest = 16384;
    if (context() != nullptr)
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width <= static_cast<uint32_t>(largest) && height <= static_cast<uint32_t>(largest))
        return "";
    return std::to_string(width) + " x " + std::to_string(height) +
           " pixels is larger than the largest texture this driver makes (" + std::to_string(largest) + " x " +
           std::to_string(largest) + ")";
}

} // namespace detail

} // namespace kit::gl
