// Buffer objects. See Vbo.h.
#include "kit/gl/Vbo.h"

#include "kit/gl/Context.h"
#include "kit/gl/Debug.h"

namespace kit::gl {

namespace {

// The binding of the element buffer is vertex-array state; touch it only with no vertex array bound.
GLenum uploadTarget(GLenum target) {
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        glBindVertexArray(0);
    return target;
}

} // namespace

VboRef Vbo::create(GLenum target, size_t size, const void* data, GLenum usage, const std::string& label) {
    VboRef vbo(new Vbo(target, size, usage));
    const GLenum t = uploadTarget(target);
    glBindBuffer(t, vbo->mId);
    glBufferData(t, static_cast<GLsizeiptr>(size), data, usage);
    glBindBuffer(t, 0);
    detail::objectLabel(GL_BUFFER, vbo->mId, label.c_str());
    return vbo;
}

Vbo::Vbo(GLenum target, size_t size, GLenum usage)
    : mTarget(target), mUsage(usage), mSize(size), mGeneration(detail::liveGeneration()) {
    glGenBuffers(1, &mId);
}

Vbo::~Vbo() {
    if (detail::isLive(mGeneration))
        glDeleteBuffers(1, &mId);
}

void Vbo::bufferSubData(size_t offset, size_t size, const void* data) {
    const GLenum t = uploadTarget(mTarget);
    glBindBuffer(t, mId);
    glBufferSubData(t, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
    glBindBuffer(t, 0);
}

} // namespace kit::gl
