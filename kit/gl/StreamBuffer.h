// The vertex buffer behind kit's immediate drawing (begin/end, lines, rectangles, texture draws): small
// per-draw vertex data written behind the previous draws without stalling. Where the driver offers
// persistent mapping (GL 4.4 or ARB_buffer_storage, as llvmpipe does) the buffer stays mapped and is
// fenced in four sections, because each map/unmap or sub-data upload makes llvmpipe finish its pending
// work; elsewhere each draw orphans the buffer. One vertex array with kit's fixed locations: ciPosition
// 0 (vec4), ciColor 1 (vec4), ciTexCoord0 2 (vec2).
#pragma once

#include <epoxy/gl.h>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>

namespace kit::gl {

class StreamBuffer {
public:
    struct Vertex {
        glm::vec4 position;
        glm::vec4 color;
        glm::vec2 texCoord;
    };

    StreamBuffer();
    // Deletes the GL objects; the context must be current.
    void release();

    // Copies the vertices in and binds the vertex array; returns the index of the first vertex to draw.
    GLint upload(const Vertex* vertices, size_t count);

private:
    void create(size_t capacity);
    void destroy();

    static constexpr int kSections = 4;
    bool mPersistent = false;
    GLuint mVao = 0, mVbo = 0;
    size_t mCapacity = 0, mOffset = 0, mSection = 0;
    void* mMapped = nullptr;
    std::array<GLsync, kSections> mFences{};
};

} // namespace kit::gl
