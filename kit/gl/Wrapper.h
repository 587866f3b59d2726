// Free functions of the OpenGL wrapper that set state: colour, blending, depth, line width, viewport,
// clearing, capabilities and the model/view/projection matrices. Each takes effect at once (or at the
// next kit draw, for the matrices and the colour) and stays until changed. Drawing lives in Draw.h.
#pragma once

#include "kit/gl/Color.h"
#include "kit/gl/Debug.h"

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace kit {
class Camera;
}

namespace kit::gl {

// --- colour and blending
// Sets the current colour (alpha 1 for the three-value forms).
void color(const ColorA& c);
void color(const Color& c);
void color(float r, float g, float b, float a = 1.0f);
// Width in pixels of the lines kit draws.
void lineWidth(float width);
// Blending on with (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA).
void enableAlphaBlending();
// Blending on with (GL_SRC_ALPHA, GL_ONE).
void enableAdditiveBlending();
// Blending off; the blend function stays as it was.
void disableBlending();
// Blending on or off; the blend function stays as it was.
void enableBlending(bool enable = true);

// --- depth
// Depth test on (GL_LESS) or off.
void enableDepthRead(bool enable = true);
void disableDepthRead();
// Depth writes on or off.
void enableDepthWrite(bool enable = true);
void disableDepthWrite();

// --- other state
// Switches an OpenGL capability (such as GL_PROGRAM_POINT_SIZE) on or off.
void enable(GLenum capability, bool enable = true);
void disable(GLenum capability);
// Viewport from the lower-left corner of the framebuffer, in pixels.
void viewport(int x, int y, int width, int height);
void viewport(const glm::ivec2& origin, const glm::ivec2& size);
// Viewport from (0, 0).
void viewport(const glm::ivec2& size);
// The scissor box, from the lower-left corner of the framebuffer, in pixels (the test itself is switched
// with `enable(GL_SCISSOR_TEST)`).
void scissor(int x, int y, int width, int height);
// Clears the colour of the bound framebuffer and, when asked, its depth (to 1), whatever the depth mask.
void clear(const ColorA& color = ColorA(0.0f, 0.0f, 0.0f, 1.0f), bool clearDepthBuffer = true);

// --- matrices
// Saves (and `popMatrices` restores) the model, view and projection matrices together.
void pushMatrices();
void popMatrices();
// View and projection from the camera, model identity.
void setMatrices(const Camera& camera);
// The window matrices: model and view identity, an orthographic projection with one unit per pixel,
// origin at the upper-left corner and y downwards (near -1, far 1).
void setMatricesWindow(int width, int height, bool originUpperLeft = true);
void setMatricesWindow(const glm::ivec2& size, bool originUpperLeft = true);
void setModelMatrix(const glm::mat4& m);
void setViewMatrix(const glm::mat4& m);
void setProjectionMatrix(const glm::mat4& m);
glm::mat4 getModelMatrix();
glm::mat4 getViewMatrix();
glm::mat4 getProjectionMatrix();
// Each multiplies the model matrix on the right: the call made last acts on the vertices first.
void translate(const glm::vec3& v);
void translate(const glm::vec2& v);
void translate(float x, float y, float z = 0.0f);
// Angle in radians about `axis`.
void rotate(float angleRadians, const glm::vec3& axis);
void rotate(float angleRadians, float x, float y, float z);
void scale(const glm::vec3& v);
void scale(const glm::vec2& v);
void scale(float x, float y, float z = 1.0f);

} // namespace kit::gl
