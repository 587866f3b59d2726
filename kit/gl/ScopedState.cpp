// The state kit's wrapper sets, saved and put back. See ScopedState.h.
#include "kit/gl/ScopedState.h"

#include "kit/gl/Context.h"

namespace kit::gl {

// Each piece of state is copied into a member here and written back by the destructor; state added
// to one side without the other would be saved but never restored (or restored from a default).
ScopedState::ScopedState() {
    Context* ctx = context();
    mModel = ctx->modelMatrix();
    mView = ctx->viewMatrix();
    mProjection = ctx->projectionMatrix();
    mColor = ctx->getCurrentColor();
    // The program comes from the context's own record rather than a GL query, and the destructor
    // puts it back through the same context call.
    mProgram = ctx->getBoundProgram();
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &mDrawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &mReadFramebuffer);
    glGetIntegerv(GL_VIEWPORT, mViewport);
    glGetIntegerv(GL_SCISSOR_BOX, mScissorBox);
    mBlend = glIsEnabled(GL_BLEND);
    mDepthTest = glIsEnabled(GL_DEPTH_TEST);
    mScissorTest = glIsEnabled(GL_SCISSOR_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mDepthMask);
    glGetIntegerv(GL_BLEND_SRC_RGB, &mBlendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &mBlendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &mBlendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &mBlendDstAlpha);
    glGetIntegerv(GL_DEPTH_FUNC, &mDepthFunc);
    glGetFloatv(GL_LINE_WIDTH, &mLineWidth);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &mActiveTexture);
    // Texture bindings are per unit, and only unit 0's are saved. The caller's active unit is
    // switched to 0 just long enough to read them, then reselected, so constructing the guard
    // changes nothing.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &mTexture2d);
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &mTextureCube);
    glActiveTexture(static_cast<GLenum>(mActiveTexture));
}

ScopedState::~ScopedState() {
    Context* ctx = context();
    ctx->modelMatrix() = mModel;
    ctx->viewMatrix() = mView;
    ctx->projectionMatrix() = mProjection;
    ctx->setCurrentColor(mColor);
    ctx->bindProgram(mProgram);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(mDrawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(mReadFramebuffer));
    glViewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
    glScissor(mScissorBox[0], mScissorBox[1], mScissorBox[2], mScissorBox[3]);
    // Each saved flag is applied with the matching glEnable or glDisable call.
    mBlend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    mDepthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    mScissorTest ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    glDepthMask(mDepthMask);
    glBlendFuncSeparate(static_cast<GLenum>(mBlendSrcRgb), static_cast<GLenum>(mBlendDstRgb),
                        static_cast<GLenum>(mBlendSrcAlpha), static_cast<GLenum>(mBlendDstAlpha));
    glDepthFunc(static_cast<GLenum>(mDepthFunc));
    glLineWidth(mLineWidth);
    // Unit 0 must be active for both binds to land on it. The caller's saved unit is reselected
    // last, so later glBindTexture calls go to the unit that was active before the guard.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(mTexture2d));
    glBindTexture(GL_TEXTURE_CUBE_MAP, static_cast<GLuint>(mTextureCube));
    glActiveTexture(static_cast<GLenum>(mActiveTexture));
}

} // namespace kit::gl
