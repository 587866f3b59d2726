// Drawing helpers of the wrapper: immediate mode (`begin`, `vertex`, `end`), lines, solid and stroked
// rectangles. Each draws in the current colour with the stock colour program bound for the call only; the
// program current before is current again afterwards. They use the current matrices and leave every
// other state alone. Texture drawing lives in Texture.h next to the texture.
#pragma once

#include "kit/gl/Rect.h"

#include <epoxy/gl.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kit::gl {

// Starts collecting vertices for one primitive type (GL_LINES, GL_TRIANGLES, ...).
void begin(GLenum mode);
// Adds a vertex in the current colour (z = 0 for 2-D points).
void vertex(const glm::vec2& v);
void vertex(const glm::vec3& v);
void vertex(const glm::vec4& v);
void vertex(float x, float y, float z = 0.0f);
// Draws everything collected since `begin` in one draw call.
void end();

// A line from `a` to `b` in the current colour and line width.
void drawLine(const glm::vec2& a, const glm::vec2& b);
void drawLine(const glm::vec3& a, const glm::vec3& b);
// A filled rectangle in the plane z = 0; the texture coordinates are passed along for programs that read
// them (the stock colour program does not).
void drawSolidRect(const Rectf& rect, const glm::vec2& upperLeftTexCoord = glm::vec2(0.0f, 1.0f),
                   const glm::vec2& lowerRightTexCoord = glm::vec2(1.0f, 0.0f));
// The outline of a rectangle as 1-pixel lines.
void drawStrokedRect(const Rectf& rect);
// The outline of a rectangle as a band `lineWidth` units wide, centred on the rectangle's edges.
void drawStrokedRect(const Rectf& rect, float lineWidth);

} // namespace kit::gl
