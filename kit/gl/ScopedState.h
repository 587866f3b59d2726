// Saves the OpenGL state that kit's wrapper sets and puts it back when the guard ends: the matrices, the
// current colour and program, the framebuffer bindings, the viewport, blending and its function, the depth
// test, writes and function, the line width, the scissor test and box, and unit 0's 2-D and cube-map
// bindings. For work done in between that must leave no trace on what follows; it does not restore
// object contents (textures, buffers, program uniforms).
#pragma once

#include "kit/gl/Color.h"

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>

namespace kit::gl {

class ScopedState {
public:
    ScopedState();
    ~ScopedState();
    ScopedState(const ScopedState&) = delete;
    ScopedState& operator=(const ScopedState&) = delete;

private:
    glm::mat4 mModel, mView, mProjection;
    ColorA mColor;
    GLuint mProgram;
    GLint mDrawFramebuffer = 0, mReadFramebuffer = 0;
    GLint mViewport[4] = {}, mScissorBox[4] = {};
    GLboolean mBlend = GL_FALSE, mDepthTest = GL_FALSE, mDepthMask = GL_TRUE, mScissorTest = GL_FALSE;
    GLint mBlendSrcRgb = 0, mBlendDstRgb = 0, mBlendSrcAlpha = 0, mBlendDstAlpha = 0, mDepthFunc = 0;
    GLfloat mLineWidth = 1.0f;
    GLint mActiveTexture = 0, mTexture2d = 0, mTextureCube = 0;
};

} // namespace kit::gl
