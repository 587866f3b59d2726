// State functions of the wrapper. See Wrapper.h.
#include "kit/gl/Wrapper.h"

#include "kit/gl/Camera.h"
#include "kit/gl/Context.h"
#include "kit/gl/Fbo.h"

#include <glm/gtc/matrix_transform.hpp>

namespace kit::gl {

// The colour is kept in the context, where later draws pick it up as their tint; the Color
// overload uses alpha 1.
void color(const ColorA& c) {
    context()->setCurrentColor(c);
}
void color(const Color& c) {
    context()->setCurrentColor(ColorA(c, 1.0f));
}
void color(float r, float g, float b, float a) {
    context()->setCurrentColor(ColorA(r, g, b, a));
}

void lineWidth(float width) {
    glLineWidth(width);
}

// Blend state is global OpenGL state and stays set until changed; none of these functions restore
// a previous setting.
void enableAlphaBlending() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Adds the alpha-scaled source to the destination, so overlapping draws brighten and never darken.
void enableAdditiveBlending() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

void disableBlending() {
    glDisable(GL_BLEND);
}

void enableBlending(bool enable) {
    enable ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
}

// Depth testing and depth writing are separate switches: the test decides what is drawn, the mask
// decides whether depth is stored.
void enableDepthRead(bool enable) {
    enable ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
}
void disableDepthRead() {
    glDisable(GL_DEPTH_TEST);
}
void enableDepthWrite(bool enable) {
    glDepthMask(enable ? GL_TRUE : GL_FALSE);
}
void disableDepthWrite() {
    glDepthMask(GL_FALSE);
}

void enable(GLenum capability, bool enable) {
    enable ? glEnable(capability) : glDisable(capability);
}
void disable(GLenum capability) {
    glDisable(capability);
}

void viewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}
void viewport(const glm::ivec2& origin, const glm::ivec2& size) {
    glViewport(origin.x, origin.y, size.x, size.y);
}
// The viewport is in pixels with OpenGL's lower-left origin; this overload places it at (0, 0).
void viewport(const glm::ivec2& size) {
    glViewport(0, 0, size.x, size.y);
}

void scissor(int x, int y, int width, int height) {
    glScissor(x, y, width, height);
}

void clear(const ColorA& color, bool clearDepthBuffer) {
    glClearColor(color.r, color.g, color.b, color.a);
    // With fast paths on and an Fbo bound for drawing, the Fbo is told its new contents: a known
    // clear colour, or unknown when scissoring limited the clear.
    if (Fbo* fbo = fastPaths() ? Fbo::getBoundForDrawing() : nullptr) {
        // A scissored clear leaves the rest as it was.
        if (glIsEnabled(GL_SCISSOR_TEST))
            fbo->noteDrawnUnknown();
        else
            fbo->noteCleared(color);
    }
    if (!clearDepthBuffer) {
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // The depth mask also masks glClear; a clear asked for must happen, and the mask is put back.
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(depthMask);
}

void pushMatrices() {
    context()->pushMatrices();
}
void popMatrices() {
    context()->popMatrices();
}

// The model matrix is reset to identity, so earlier translate, rotate or scale calls are dropped.
void setMatrices(const Camera& camera) {
    Context* ctx = context();
    ctx->modelMatrix() = glm::mat4(1.0f);
    ctx->viewMatrix() = camera.getViewMatrix();
    ctx->projectionMatrix() = camera.getProjectionMatrix();
}

// With originUpperLeft on a 640 x 480 window, y = 0 maps to the top edge and y = 480 to the
// bottom; otherwise y = 0 is the bottom. Only z in -1 to 1 escapes clipping.
void setMatricesWindow(int width, int height, bool originUpperLeft) {
    Context* ctx = context();
    ctx->modelMatrix() = glm::mat4(1.0f);
    ctx->viewMatrix() = glm::mat4(1.0f);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    ctx->projectionMatrix() =
        originUpperLeft ? glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f) : glm::ortho(0.0f, w, 0.0f, h, -1.0f, 1.0f);
}

void setMatricesWindow(const glm::ivec2& size, bool originUpperLeft) {
    setMatricesWindow(size.x, size.y, originUpperLeft);
}

void setModelMatrix(const glm::mat4& m) {
    context()->modelMatrix() = m;
}
void setViewMatrix(const glm::mat4& m) {
    context()->viewMatrix() = m;
}
void setProjectionMatrix(const glm::mat4& m) {
    context()->projectionMatrix() = m;
}
glm::mat4 getModelMatrix() {
    return context()->modelMatrix();
}
glm::mat4 getViewMatrix() {
    return context()->viewMatrix();
}
glm::mat4 getProjectionMatrix() {
    return context()->projectionMatrix();
}

// glm::translate post-multiplies (m * T), so the move happens in the frame left by earlier calls:
// translate then rotate spins about the moved origin.
void translate(const glm::vec3& v) {
    glm::mat4& m = context()->modelMatrix();
    m = glm::translate(m, v);
}
void translate(const glm::vec2& v) {
    translate(glm::vec3(v, 0.0f));
}
void translate(float x, float y, float z) {
    translate(glm::vec3(x, y, z));
}

void rotate(float angleRadians, const glm::vec3& axis) {
    glm::mat4& m = context()->modelMatrix();
    m = glm::rotate(m, angleRadians, axis);
}
void rotate(float angleRadians, float x, float y, float z) {
    rotate(angleRadians, glm::vec3(x, y, z));
}

void scale(const glm::vec3& v) {
    glm::mat4& m = context()->modelMatrix();
    m = glm::scale(m, v);
}
// The 2-D overload keeps z scale at 1, so depth values are unchanged.
void scale(const glm::vec2& v) {
    scale(glm::vec3(v, 1.0f));
}
void scale(float x, float y, float z) {
    scale(glm::vec3(x, y, z));
}

} // namespace kit::gl
