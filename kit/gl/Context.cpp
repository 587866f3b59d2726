// kit's context state: matrix stacks, colour, program binding, framebuffer stack, stock programs and the
// immediate-mode buffer. See Context.h.
#include "kit/gl/Context.h"

#include "kit/gl/Debug.h"
#include "kit/gl/Fbo.h"
#include "kit/gl/ImageIo.h"
#include "kit/gl/Shader.h"
#include "kit/gl/Texture.h"

#include <glm/common.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kit::gl {

namespace {

std::unique_ptr<Context> gContext;
uint32_t gGeneration = 0;
bool gFastPaths = true;

} // namespace

void setFastPaths(bool enabled) {
    gFastPaths = enabled;
}

bool fastPaths() {
    return gFastPaths;
}

Context* context() {
    return gContext.get();
}

void setupContext() {
    releaseContext();
    detail::setupDebugOutput();
    gContext = std::make_unique<Context>(++gGeneration);
    // Images are refused from their header when this driver could not make a texture of them.
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    setLargestImageSide(largest > 0 ? static_cast<uint32_t>(largest) : kDefaultLargestImageSide);
}

void releaseContext() {
    if (gContext) {
        // Deleted while the context is still the live one, so the programs' destructors delete too.
        gContext->releaseGlObjects();
        gContext.reset();
        setLargestImageSide(kDefaultLargestImageSide);
    }
}

namespace detail {

bool isLive(uint32_t generation) {
    return gContext && generation == gContext->getGeneration();
}

uint32_t liveGeneration() {
    return gContext ? gContext->getGeneration() : 0;
}

} // namespace detail

Context::Context(uint32_t generation) : mGeneration(generation) {
    mModel.assign(1, glm::mat4(1.0f));
    mView.assign(1, glm::mat4(1.0f));
    mProjection.assign(1, glm::mat4(1.0f));
    mModel.reserve(16);
    mView.reserve(16);
    mProjection.reserve(16);
    mImmediate.reserve(1024);

    glUseProgram(0);
}

Context::~Context() = default;

void Context::releaseGlObjects() {
    mStockPrograms.clear();
    mCubeMipmapProgram.reset();
    if (mEmptyVertexArray != 0)
        glDeleteVertexArrays(1, &mEmptyVertexArray);
    mEmptyVertexArray = 0;
    bindProgram(0);
    mStream.release();
}

void Context::pushFramebuffer(GLenum target) {
    GLint binding = 0;
    if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &binding);
        mDrawFramebufferStack.push_back(binding);
    }
    if (target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER) {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &binding);
        mReadFramebufferStack.push_back(binding);
    }
}

void Context::popFramebuffer(GLenum target) {
    if ((target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) && !mDrawFramebufferStack.empty()) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(mDrawFramebufferStack.back()));
        mDrawFramebufferStack.pop_back();
    }
    if ((target == GL_FRAMEBUFFER || target == GL_READ_FRAMEBUFFER) && !mReadFramebufferStack.empty()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(mReadFramebufferStack.back()));
        mReadFramebufferStack.pop_back();
    }
}

void Context::pushMatrices() {
    // Copies are taken before push_back, which may reallocate the storage a reference points into.
    glm::mat4 model = mModel.back(), view = mView.back(), projection = mProjection.back();
    mModel.push_back(model);
    mView.push_back(view);
    mProjection.push_back(projection);
}

void Context::popMatrices() {
    if (mModel.size() < 2) {
        std::fprintf(stderr, "kit::gl: popMatrices without pushMatrices\n");
        return;
    }
    mModel.pop_back();
    mView.pop_back();
    mProjection.pop_back();
}

void Context::bindProgram(GLuint program) {
    if (program != mProgram) {
        glUseProgram(program);
        mProgram = program;
    }
}

void Context::setStdUniforms(const GlslProg& prog) {
    if (!prog.usesStdUniforms())
        return;
    const glm::mat4& model = mModel.back();
    const glm::mat4& view = mView.back();
    const glm::mat4& projection = mProjection.back();
    const glm::mat4 modelView = view * model;
    auto set4 = [&](StdUniform u, const glm::mat4& m) {
        GLint location = prog.getStdUniformLocation(u);
        if (location >= 0)
            glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(m));
    };
    set4(StdUniform::ModelViewProjection, projection * modelView);
    set4(StdUniform::ModelView, modelView);
    set4(StdUniform::ModelMatrix, model);
    set4(StdUniform::ViewMatrix, view);
    set4(StdUniform::ProjectionMatrix, projection);
    if (prog.getStdUniformLocation(StdUniform::ViewMatrixInverse) >= 0)
        set4(StdUniform::ViewMatrixInverse, glm::inverse(view));
    GLint normalLocation = prog.getStdUniformLocation(StdUniform::NormalMatrix);
    if (normalLocation >= 0) {
        glm::mat3 normal = glm::inverseTranspose(glm::mat3(modelView));
        glUniformMatrix3fv(normalLocation, 1, GL_FALSE, glm::value_ptr(normal));
    }
}

const GlslProgRef& Context::getStockProgram(uint32_t key) {
    GlslProgRef& prog = mStockPrograms[key];
    if (!prog)
        prog = detail::buildStockProgram(key);
    return prog;
}

const GlslProgRef& Context::getCubeMipmapProgram() {
    if (!mCubeMipmapProgram)
        mCubeMipmapProgram = detail::buildCubeMipmapProgram();
    return mCubeMipmapProgram;
}

GLuint Context::getEmptyVertexArray() {
    if (mEmptyVertexArray == 0) {
        glGenVertexArrays(1, &mEmptyVertexArray);
        detail::objectLabel(GL_VERTEX_ARRAY, mEmptyVertexArray, "kit empty vertex array");
    }
    return mEmptyVertexArray;
}

void Context::drawVertices(GLenum mode, const Vertex* vertices, size_t count, const GlslProg& prog) {
    if (count == 0)
        return;
    const GLuint previous = mProgram;
    bindProgram(prog.getHandle());
    setStdUniforms(prog);
    const GLint first = mStream.upload(vertices, count);
    glDrawArrays(mode, first, static_cast<GLsizei>(count));
    ++mDrawCalls;
    if (Fbo* fbo = gFastPaths ? Fbo::getBoundForDrawing() : nullptr) {
        std::vector<glm::vec4> points(count);
        for (size_t i = 0; i < count; ++i)
            points[i] = vertices[i].position;
        noteDrawn(*fbo, mode, points.data(), count);
    }
    glBindVertexArray(0);
    bindProgram(previous);
}

namespace {

// Widens [lo, hi] by the window position of each clip-space point of `clip` kept by the near plane (z >= -w,
// the clipping that every primitive undergoes), and of each point where an edge between a kept and a cut
// point crosses it: the projection of what survives of their hull lies within. False when a surviving point
// cannot be projected.
bool widenByHull(const glm::vec4* clip, size_t count, const GLint viewport[4], glm::vec2& lo, glm::vec2& hi) {
    auto widen = [&](const glm::vec4& c) {
        if (!(c.w > 1e-6f))
            return false;
        const glm::vec2 p((c.x / c.w * 0.5f + 0.5f) * static_cast<float>(viewport[2]) + static_cast<float>(viewport[0]),
                          (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(viewport[3]) +
                              static_cast<float>(viewport[1]));
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        return true;
    };
    for (size_t i = 0; i < count; ++i) {
        const float di = clip[i].z + clip[i].w;
        if (!(di >= 0.0f))
            continue;
        if (!widen(clip[i]))
            return false;
        for (size_t j = 0; j < count; ++j) {
            const float dj = clip[j].z + clip[j].w;
            if (dj < 0.0f && !widen(clip[i] + (clip[j] - clip[i]) * (di / (di - dj))))
                return false;
        }
    }
    return true;
}

} // namespace

bool Context::coveredArea(GLenum mode, const glm::vec4* points, size_t count, Area& area) const {
    // Points take their size from the program here (the particles'), which kit cannot see.
    if (mode == GL_POINTS)
        return false;
    float grow = 1.0f;
    if (mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP) {
        GLfloat width = 1.0f;
        glGetFloatv(GL_LINE_WIDTH, &width);
        grow += width;
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const glm::mat4 mvp = mProjection.back() * mView.back() * mModel.back();
    std::vector<glm::vec4> clip(count);
    bool allKept = true;
    for (size_t i = 0; i < count; ++i) {
        clip[i] = mvp * points[i];
        allKept = allKept && clip[i].z + clip[i].w >= 0.0f;
    }
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    if (allKept || count <= 16) {
        // Every primitive lies within the hull of all the points.
        if (!widenByHull(clip.data(), count, viewport, lo, hi))
            return false;
    } else if (mode == GL_LINES) {
        for (size_t i = 0; i + 1 < count; i += 2)
            if (!widenByHull(&clip[i], 2, viewport, lo, hi))
                return false;
    } else {
        return false;
    }
    if (!(lo.x <= hi.x)) {
        area = Area(); // wholly before the near plane: nothing is drawn
        return true;
    }
    // Far outside any framebuffer it only matters that it is outside; keeps the integers in range.
    auto pixel = [](float v) { return static_cast<int>(std::max(-1.0e6f, std::min(1.0e6f, v))); };
    area = Area(pixel(std::floor(lo.x - grow)), pixel(std::floor(lo.y - grow)), pixel(std::ceil(hi.x + grow)) + 1,
                pixel(std::ceil(hi.y + grow)) + 1);
    return true;
}

void Context::noteDrawn(Fbo& fbo, GLenum mode, const glm::vec4* points, size_t count) const {
    Area area;
    if (gFastPaths && coveredArea(mode, points, count, area))
        fbo.noteDrawn(area);
    else
        fbo.noteDrawnUnknown();
}

} // namespace kit::gl
