// OpenGL buffer objects (the framework's `Vbo`): vertex or index data of a fixed size. No mapping API,
// no resizing after creation.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kit::gl {

class Vbo;
using VboRef = std::shared_ptr<Vbo>;

class Vbo {
public:
    // A buffer of `size` bytes for `target` (GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER), filled from `data`
    // when given.
    static VboRef create(GLenum target, size_t size, const void* data = nullptr, GLenum usage = GL_STATIC_DRAW,
                         const std::string& label = "buffer");
    ~Vbo();
    Vbo(const Vbo&) = delete;
    Vbo& operator=(const Vbo&) = delete;

    // Replaces `size` bytes at `offset`.
    void bufferSubData(size_t offset, size_t size, const void* data);

    GLuint getId() const { return mId; }
    GLenum getTarget() const { return mTarget; }
    GLenum getUsage() const { return mUsage; }
    size_t getSize() const { return mSize; }

private:
    Vbo(GLenum target, size_t size, GLenum usage);

    GLenum mTarget, mUsage;
    size_t mSize;
    GLuint mId = 0;
    uint32_t mGeneration;
};

} // namespace kit::gl
