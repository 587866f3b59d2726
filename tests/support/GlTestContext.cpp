// Hidden SDL window + OpenGL context for tests. See GlTestContext.h.
#include "tests/support/GlTestContext.h"

#include "kit/app/ContextAttributes.h"
#include "kit/gl/Context.h"
#include "kit/gl/Debug.h"
#include "kit/gl/Wrapper.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kit::test {

GlTestContext::GlTestContext(int width, int height) : mWidth(width), mHeight(height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("KIT_GL_DEBUG", "1", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    kit::app::requestContextAttributes();
    mWindow = SDL_CreateWindow("kit test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (mWindow == nullptr)
        throw std::runtime_error(std::string("SDL_CreateWindow: ") + SDL_GetError());
    mGlContext = SDL_GL_CreateContext(mWindow);
    if (mGlContext == nullptr) {
        std::string error = SDL_GetError();
        SDL_DestroyWindow(mWindow);
        throw std::runtime_error("SDL_GL_CreateContext: " + error);
    }
    SDL_GL_MakeCurrent(mWindow, mGlContext);
    reset();
}

GlTestContext::~GlTestContext() {
    kit::gl::releaseContext();
    SDL_GL_DeleteContext(mGlContext);
    SDL_DestroyWindow(mWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlTestContext::reset() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glLineWidth(1.0f);
    glDisable(GL_PROGRAM_POINT_SIZE);
    kit::gl::setupContext();
    kit::gl::setMatricesWindow(mWidth, mHeight);
    kit::gl::viewport(0, 0, mWidth, mHeight);
}

Pixels GlTestContext::readWindow() const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return readBound(mWidth, mHeight);
}

namespace {

Pixels fromBottomUp(const std::vector<uint8_t>& bottomUp, int width, int height) {
    Pixels p;
    p.width = width;
    p.height = height;
    p.rgba.resize(bottomUp.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&p.rgba[y * row], &bottomUp[(height - 1 - y) * row], row);
    return p;
}

} // namespace

Pixels GlTestContext::readBound(int width, int height) const {
    return readPixels(width, height);
}

// Mesa 22.3's llvmpipe can hand a read-back (glReadPixels or glGetTexImage) a framebuffer's colour
// before its last pass is rasterised: when another framebuffer was bound for drawing since, and a pass
// still queued samples the same texture, the read does not wait. Drawing (sampling on the rasteriser)
// is in order and unaffected; only reads to the CPU are, so every read here waits for the rasteriser.
static void finishRendering() {
    glFinish();
}

Pixels readPixels(int width, int height) {
    finishRendering();
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    return fromBottomUp(bottomUp, width, height);
}

Pixels readTexture(GLenum target, GLuint texture, GLenum image, int level, int width, int height) {
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    finishRendering();
    const GLenum binding = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D;
    GLint previous = 0;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(binding, &previous);
    glBindTexture(target, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(image, level, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindTexture(target, static_cast<GLuint>(previous));
    return fromBottomUp(bottomUp, width, height);
}

GlTestContext* GlTest::sContext = nullptr;

void GlTest::SetUpTestSuite() {
    if (sContext == nullptr)
        sContext = new GlTestContext(kWidth, kHeight);
}

void GlTest::TearDownTestSuite() {
    delete sContext;
    sContext = nullptr;
}

void GlTest::SetUp() {
    sContext->reset();
}

void GlTest::TearDown() {
    EXPECT_EQ(kit::gl::getErrorCount(), 0) << "OpenGL errors during the test";
}

} // namespace kit::test
