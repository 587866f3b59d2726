// Immediate mode and line/rectangle helpers, all through the context's one streaming buffer. See Draw.h.
#include "kit/gl/Draw.h"

#include "kit/gl/Context.h"
#include "kit/gl/Shader.h"

namespace kit::gl {

namespace {

using Vertex = Context::Vertex;

// Every helper in this file draws with the context's stock colour program, so the shader is looked
// up here on each draw instead of being cached.
const GlslProg& stockColor() {
    return *context()->getStockProgram(ShaderDef::kColor);
}

// The colour is read from the context when the vertex is made, not at draw time. Changing the
// current colour between `vertex` calls therefore gives each vertex its own colour. The texture
// coordinate defaults to (0, 0).
Vertex makeVertex(const glm::vec4& position, const glm::vec2& texCoord = glm::vec2(0.0f)) {
    return Vertex{position, glm::vec4(context()->getCurrentColor()), texCoord};
}

} // namespace

// Vertices left over from a `begin` that was never ended are dropped here. Setting the open flag
// is what lets the next `end` draw.
void begin(GLenum mode) {
    Context* ctx = context();
    ctx->immediateVertices().clear();
    ctx->immediateMode() = mode;
    ctx->immediateOpen() = true;
}

// Only appends; nothing reaches OpenGL until `end`.
void vertex(const glm::vec4& v) {
    context()->immediateVertices().push_back(makeVertex(v));
}
void vertex(const glm::vec3& v) {
    vertex(glm::vec4(v, 1.0f));
}
void vertex(const glm::vec2& v) {
    // A 2-D point gets z = 0 and w = 1.
    vertex(glm::vec4(v, 0.0f, 1.0f));
}
void vertex(float x, float y, float z) {
    vertex(glm::vec4(x, y, z, 1.0f));
}

// Draws only if a `begin` came since the last `end`. A stray `end` just clears the list and draws
// nothing.
void end() {
    Context* ctx = context();
    auto& vertices = ctx->immediateVertices();
    if (ctx->immediateOpen())
        ctx->drawVertices(ctx->immediateMode(), vertices.data(), vertices.size(), stockColor());
    // Clearing after the draw means a second `end` without a `begin` finds no vertices and no open
    // flag.
    vertices.clear();
    ctx->immediateOpen() = false;
}

void drawLine(const glm::vec3& a, const glm::vec3& b) {
    const Vertex v[2] = {makeVertex(glm::vec4(a, 1.0f)), makeVertex(glm::vec4(b, 1.0f))};
    context()->drawVertices(GL_LINES, v, 2, stockColor());
}

void drawLine(const glm::vec2& a, const glm::vec2& b) {
    drawLine(glm::vec3(a, 0.0f), glm::vec3(b, 0.0f));
}

void drawSolidRect(const Rectf& r, const glm::vec2& uvUL, const glm::vec2& uvLR) {
    // Strip order upper-left, upper-right, lower-left, lower-right gives two triangles that share
    // the (x2, y1)-(x1, y2) diagonal. The two off-diagonal corners mix components, for example
    // upper-right gets (uvLR.x, uvUL.y).
    const Vertex v[4] = {makeVertex({r.x1, r.y1, 0, 1}, uvUL), makeVertex({r.x2, r.y1, 0, 1}, {uvLR.x, uvUL.y}),
                         makeVertex({r.x1, r.y2, 0, 1}, {uvUL.x, uvLR.y}), makeVertex({r.x2, r.y2, 0, 1}, uvLR)};
    context()->drawVertices(GL_TRIANGLE_STRIP, v, 4, stockColor());
}

void drawStrokedRect(const Rectf& r) {
    const Vertex v[4] = {makeVertex({r.x1, r.y1, 0, 1}), makeVertex({r.x2, r.y1, 0, 1}), makeVertex({r.x2, r.y2, 0, 1}),
                         makeVertex({r.x1, r.y2, 0, 1})};
    // GL_LINE_LOOP closes the fourth corner back to the first, so four vertices give all four
    // edges.
    context()->drawVertices(GL_LINE_LOOP, v, 4, stockColor());
}

void drawStrokedRect(const Rectf& r, float lineWidth) {
    // A closed strip between the outer and the inner outline, each corner as an outer/inner pair.
    const float h = lineWidth / 2.0f;
    // Example: r = (0, 0, 10, 10) with lineWidth 2 gives h = 1, outer (-1, -1, 11, 11) and inner
    // (1, 1, 9, 9).
    const Rectf outer(r.x1 - h, r.y1 - h, r.x2 + h, r.y2 + h), inner(r.x1 + h, r.y1 + h, r.x2 - h, r.y2 - h);
    // Ten vertices: four corner pairs, then the first pair again so that the strip closes the
    // band.
    const Vertex v[10] = {
        makeVertex({outer.x1, outer.y1, 0, 1}), makeVertex({inner.x1, inner.y1, 0, 1}),
        makeVertex({outer.x2, outer.y1, 0, 1}), makeVertex({inner.x2, inner.y1, 0, 1}),
        makeVertex({outer.x2, outer.y2, 0, 1}), makeVertex({inner.x2, inner.y2, 0, 1}),
        makeVertex({outer.x1, outer.y2, 0, 1}), makeVertex({inner.x1, inner.y2, 0, 1}),
        makeVertex({outer.x1, outer.y1, 0, 1}), makeVertex({inner.x1, inner.y1, 0, 1}),
    };
    context()->drawVertices(GL_TRIANGLE_STRIP, v, 10, stockColor());
}

} // namespace kit::gl
