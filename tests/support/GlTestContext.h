// Test support for OpenGL: a hidden SDL window with an OpenGL 3.2 core context (no forward-compatible
// flag, RGBA8, 24-bit depth, no stencil, no multisampling) on SDL's offscreen driver unless
// SDL_VIDEODRIVER says otherwise, set up for kit::gl with the window matrices and a window-sized
// viewport; pixel read-back of the window, a framebuffer or a texture in window orientation (row 0 = top); a GoogleTest
// fixture that fails a test which caused OpenGL errors. It does not present frames or handle events.
#pragma once

#include <epoxy/gl.h>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace kit::test {

// RGBA8 pixels with row 0 at the top.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    glm::u8vec4 at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// The framebuffer bound for reading now, `width` x `height` pixels from its origin, row 0 at the top.
// Like readTexture, it first waits for all drawing to finish (llvmpipe may otherwise hand back an
// unfinished pass; see the source).
Pixels readPixels(int width, int height);

class GlTestContext {
public:
    // Opens the window and context; throws std::runtime_error when SDL cannot.
    explicit GlTestContext(int width = 64, int height = 64);
    ~GlTestContext();
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;

    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }

    // Fresh kit state (kit::gl::setupContext: error count 0, white, identity stacks), the window matrices,
    // a window-sized viewport, the window's framebuffer bound, blending and depth test off, depth writes
    // on, line width 1, program point size off.
    void reset();
    // The window's framebuffer (binds it for reading).
    Pixels readWindow() const;
    // The framebuffer bound for reading now (an fbo, say), `width` x `height` pixels from its origin.
    Pixels readBound(int width, int height) const;

private:
    SDL_Window* mWindow = nullptr;
    void* mGlContext = nullptr;
    int mWidth, mHeight;
};

// One image of a texture read back with glGetTexImage: `target` is the texture's kind (GL_TEXTURE_2D,
// GL_TEXTURE_CUBE_MAP), `image` the 2-D image within it (the same, or a cube face), `level` its mip level
// of `width` x `height`. Row 0 is the image's last row, as a framebuffer texture's top row appears in the
// window. Unit 0's binding of `target` is put back. It waits for all drawing to finish first.
Pixels readTexture(GLenum target, GLuint texture, GLenum image, int level, int width, int height);

// Fixture: one context per test suite, fresh kit state per test, and a failure for any OpenGL error.
class GlTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 64, kHeight = 64;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static GlTestContext& gl() { return *sContext; }

private:
    static GlTestContext* sContext;
};

} // namespace kit::test
