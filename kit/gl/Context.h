// kit's record of the OpenGL state it manages for the one window context: the model, view and projection
// matrix stacks, the current colour, the current program, the framebuffer binding stack, the stock
// programs and the cube-map mipmap program, and the immediate-mode buffers. `setupContext` makes it;
// everything in kit::gl draws through it. It tracks only what kit itself sets (OpenGL calls made around
// kit bypass it) and serves one thread.
#pragma once

#include "kit/gl/Color.h"
#include "kit/gl/GlslProg.h"
#include "kit/gl/Rect.h"
#include "kit/gl/StreamBuffer.h"

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace kit::gl {

class Fbo;

class Context {
public:
    // Saves the framebuffer bound to `target`, to be rebound by the matching `popFramebuffer`.
    void pushFramebuffer(GLenum target = GL_FRAMEBUFFER);
    // Rebinds the framebuffer saved by the last `pushFramebuffer`.
    void popFramebuffer(GLenum target = GL_FRAMEBUFFER);

    // Matrix stacks; the last element of each is the current matrix.
    glm::mat4& modelMatrix() { return mModel.back(); }
    glm::mat4& viewMatrix() { return mView.back(); }
    glm::mat4& projectionMatrix() { return mProjection.back(); }
    void pushMatrices();
    void popMatrices();

    // The current colour, which geometry without a colour attribute takes as `ciColor`.
    const ColorA& getCurrentColor() const { return mColor; }
    void setCurrentColor(const ColorA& c) { mColor = c; }

    // Program binding as kit knows it; `bindProgram` skips a redundant glUseProgram.
    GLuint getBoundProgram() const { return mProgram; }
    void bindProgram(GLuint program);

    // Sets the standard matrix uniforms of the bound program `prog` from the current matrices.
    void setStdUniforms(const GlslProg& prog);

    // Stock program for a shader definition key (see Shader.h), built on first use.
    const GlslProgRef& getStockProgram(uint32_t key);
    // The program that rebuilds a cube map's mip levels (see Texture.cpp), built on first use.
    const GlslProgRef& getCubeMipmapProgram();
    // A vertex array without attributes, for draws whose vertices come from gl_VertexID.
    GLuint getEmptyVertexArray();

    // Immediate-mode vertex as kit's own helpers emit it: stock programs read ciPosition (location 0),
    // ciColor (1) and ciTexCoord0 (2).
    using Vertex = StreamBuffer::Vertex;
    // Draws `count` vertices with the given stock program bound for the call, the previous program
    // current again afterwards. One draw call; the buffer grows as needed and is reused.
    void drawVertices(GLenum mode, const Vertex* vertices, size_t count, const GlslProg& prog);

    // begin/vertex/end collection (the framework's immediate mode).
    std::vector<Vertex>& immediateVertices() { return mImmediate; }
    GLenum& immediateMode() { return mImmediateMode; }
    bool& immediateOpen() { return mImmediateOpen; }

    // The window pixels (origin lower-left, x2 and y2 excluded) that a primitive of `mode` through these
    // object-space points can cover under the current matrices and viewport, lines at the current line
    // width; false when that cannot be told (a point at or behind the eye, points of a size the program sets).
    bool coveredArea(GLenum mode, const glm::vec4* points, size_t count, Area& area) const;
    // Adds what a draw of `mode` through these object-space points (or within their bounding box) covers to
    // the drawn area of `fbo`, the kit framebuffer bound for drawing (see Fbo::getDrawnArea).
    void noteDrawn(Fbo& fbo, GLenum mode, const glm::vec4* points, size_t count) const;

    // Draw calls kit has issued since `setupContext` (a debugging and test statistic).
    uint64_t getDrawCallCount() const { return mDrawCalls; }
    void countDrawCall() { ++mDrawCalls; }

    // Bumped by every `setupContext`; GL objects made under another generation are not deleted by kit.
    uint32_t getGeneration() const { return mGeneration; }

    Context(uint32_t generation);
    ~Context();
    // Deletes kit's own GL objects (stock programs, immediate buffers); the GL context must be current.
    void releaseGlObjects();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

private:
    std::vector<glm::mat4> mModel, mView, mProjection;
    ColorA mColor{1.0f, 1.0f, 1.0f, 1.0f};
    GLuint mProgram = 0;
    std::vector<GLint> mDrawFramebufferStack, mReadFramebufferStack;
    std::map<uint32_t, GlslProgRef> mStockPrograms;
    GlslProgRef mCubeMipmapProgram;
    GLuint mEmptyVertexArray = 0;

    std::vector<Vertex> mImmediate;
    GLenum mImmediateMode = GL_POINTS;
    bool mImmediateOpen = false;
    StreamBuffer mStream;
    uint32_t mGeneration = 0;
    uint64_t mDrawCalls = 0;
};

// Shortcuts that give the same pixels for less work: a plain texture copy as a framebuffer blit, and the
// framebuffers' record of the area drawn since their last clear (see Fbo::getDrawnArea). On by default;
// tests switch them off to compare the pixels.
void setFastPaths(bool enabled);
bool fastPaths();

// The current context; null before `setupContext`.
Context* context();

// Call once right after a GL 3.2 core context is made current: (re)initialises kit's state tracking,
// matrix stacks (identity), current colour (white), the framebuffer stack and, in debug builds or with
// KIT_GL_DEBUG=1, OpenGL debug output with error counting.
void setupContext();
// Forgets the context, deleting kit's own GL objects; call before the GL context is destroyed. GL objects
// still held afterwards are abandoned with the context rather than deleted.
void releaseContext();

namespace detail {
// True while kit's context of `generation` is the live one, so its GL objects may be deleted.
bool isLive(uint32_t generation);
// Generation of the live context (0 when there is none).
uint32_t liveGeneration();
} // namespace detail

} // namespace kit::gl
