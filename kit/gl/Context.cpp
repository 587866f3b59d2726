// kit's context state: matrix stacks, colour, program binding, framebuffer stack, stock programs and the
// immediate-mode buffer. See Context.h.
#include "kit/gl/Context.h"

#include "kit/gl/Debug.h"
#include "kit/gl/ImageIo.h"
#include "kit/gl/Shader.h"
#include "kit/gl/Texture.h"

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kit::gl {

namespace {

std::unique_ptr<Context> gContext;
uint32_t gGeneration = 0;

} // namespace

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
    glBindVertexArray(0);
    bindProgram(previous);
}

} // namespace kit::gl
