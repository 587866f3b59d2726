// Streaming vertex buffer for kit's immediate drawing. See StreamBuffer.h.
#include "kit/gl/StreamBuffer.h"

#include "kit/gl/Debug.h"

#include <cstring>

namespace kit::gl {

StreamBuffer::StreamBuffer() {
    // glBufferStorage, which the persistent path needs, is core from 4.4 (epoxy reports it as 44)
    // or comes with the extension.
    mPersistent = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_buffer_storage");
    // That is 65,536 vertices of 40 bytes (two vec4 and a vec2), so each of the four sections
    // holds 16,384 vertices.
    create(64 * 1024 * sizeof(Vertex));
}

void StreamBuffer::release() {
    destroy();
}

// Writing restarts at section 0, offset 0. destroy has already cleared the fences.
void StreamBuffer::create(size_t capacity) {
    mCapacity = capacity;
    mOffset = 0;
    mSection = 0;
    glGenVertexArrays(1, &mVao);
    glGenBuffers(1, &mVbo);
    glBindVertexArray(mVao);
    glBindBuffer(GL_ARRAY_BUFFER, mVbo);
    if (mPersistent) {
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glBufferStorage(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, flags);
        // The mapping stays valid until destroy unmaps it. With the coherent flag, memcpy writes
        // reach the GPU without an explicit flush.
        mMapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(capacity), flags);
    } else {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    }
    const GLsizei stride = sizeof(Vertex);
    // Locations 0, 1 and 2 match the stock programs' attribLocation bindings. No normal (location
    // 3) is supplied.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, texCoord)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    detail::objectLabel(GL_VERTEX_ARRAY, mVao, "kit immediate vertices");
    detail::objectLabel(GL_BUFFER, mVbo, "kit immediate vertices");
}

void StreamBuffer::destroy() {
    for (GLsync& fence : mFences) {
        if (fence)
            glDeleteSync(fence);
        fence = nullptr;
    }
    // glUnmapBuffer acts on the bound buffer, so it is bound just for the unmap.
    if (mMapped) {
        glBindBuffer(GL_ARRAY_BUFFER, mVbo);
        glUnmapBuffer(GL_ARRAY_BUFFER);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        mMapped = nullptr;
    }
    glDeleteVertexArrays(1, &mVao);
    glDeleteBuffers(1, &mVbo);
    mVao = mVbo = 0;
}

GLint StreamBuffer::upload(const Vertex* vertices, size_t count) {
    const size_t bytes = count * sizeof(Vertex);
    // This is the fallback path: each call replaces the buffer's whole store with just these
    // vertices, so drawing always starts at vertex 0.
    if (!mPersistent) {
        glBindBuffer(GL_ARRAY_BUFFER, mVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindVertexArray(mVao);
        return 0;
    }
    const size_t section = mCapacity / kSections;
    if (bytes > section) {
        // Rare: more vertices than a section holds. Start over with a buffer four times their size.
        glFinish();
        destroy();
        // With 655,360-byte sections, a 700,000-byte upload makes a buffer of 5,421,440 bytes. Its
        // sections of 1,355,360 bytes hold the upload, so the recursive call does not resize
        // again.
        create((bytes + section) * kSections);
        return upload(vertices, count);
    }
    // Vertices never straddle a section boundary, so a section's fence covers every draw reading it.
    if (mOffset + bytes > (mSection + 1) * section) {
        // Leaving a section: fence it; entering the next: wait until the draws of its last round are done.
        if (mFences[mSection])
            glDeleteSync(mFences[mSection]);
        mFences[mSection] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        mSection = (mSection + 1) % kSections;
        mOffset = mSection * section;
        if (GLsync entered = mFences[mSection]) {
            // The wait is bounded at one second (the timeout is in nanoseconds), and the fence is
            // deleted afterwards either way.
            glClientWaitSync(entered, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(1000000000));
            glDeleteSync(entered);
            mFences[mSection] = nullptr;
        }
    }
    const size_t begin = mOffset;
    std::memcpy(static_cast<char*>(mMapped) + begin, vertices, bytes);
    mOffset = begin + bytes;
    glBindVertexArray(mVao);
    // The value returned is a vertex index, not a byte offset: bytes 4,000 onward give first
    // vertex 100.
    return static_cast<GLint>(begin / sizeof(Vertex));
}

} // namespace kit::gl
