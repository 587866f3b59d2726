// Batches: a vertex array binding a mesh to a program's inputs, drawn with the current matrices. See Batch.h.
#include "kit/gl/Batch.h"

#include "kit/gl/Context.h"
#include "kit/gl/Debug.h"
#include "kit/gl/Fbo.h"

namespace kit::gl {

BatchRef Batch::create(const VboMeshRef& vboMesh, const GlslProgRef& glsl, const AttributeMapping& attributeMapping) {
    return BatchRef(new Batch(vboMesh, glsl, attributeMapping));
}

BatchRef Batch::create(const geom::Source& source, const GlslProgRef& glsl, const AttributeMapping& attributeMapping) {
    return create(VboMesh::create(source), glsl, attributeMapping);
}

// The generation is kept so the destructor deletes the vertex array only while detail::isLive
// reports that generation live.
Batch::Batch(const VboMeshRef& vboMesh, const GlslProgRef& glsl, const AttributeMapping& mapping)
    : mVboMesh(vboMesh), mGlsl(glsl), mGeneration(detail::liveGeneration()) {
    // The program input name for an attribute is the mapping's entry when present, otherwise the
    // attribute's default name.
    auto inputName = [&](geom::Attrib a) {
        auto it = mapping.find(a);
        return it != mapping.end() ? it->second : std::string(geom::defaultAttribName(a));
    };
    glGenVertexArrays(1, &mVao);
    glBindVertexArray(mVao);
    for (const VboMesh::Placement& p : mVboMesh->getPlacements()) {
        const GLint location = mGlsl->getAttribLocation(inputName(p.attrib));
        // Mesh attributes the program has no input for are left disabled in the vertex array.
        if (location < 0)
            continue;
        glBindBuffer(GL_ARRAY_BUFFER, mVboMesh->getBuffer(p.buffer)->getId());
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        glVertexAttribPointer(static_cast<GLuint>(location), p.dims, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(p.stride),
                              reinterpret_cast<const void*>(p.offset));
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The element buffer binding is part of the vertex array's state, so it is bound while the
    // array is bound. The array buffer binding is not, so it can be unbound first.
    if (mVboMesh->getIndexVbo())
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mVboMesh->getIndexVbo()->getId());
    glBindVertexArray(0);
    detail::objectLabel(GL_VERTEX_ARRAY, mVao, ("batch of " + mGlsl->getLabel()).c_str());
    // Without per-vertex colour, draw feeds the program's colour input the context's current
    // colour as a constant attribute, when that location is non-negative.
    if (!mVboMesh->hasAttrib(geom::COLOR))
        mCurrentColorLocation = mGlsl->getAttribLocation(inputName(geom::COLOR));
}

Batch::~Batch() {
    if (detail::isLive(mGeneration))
        glDeleteVertexArrays(1, &mVao);
}

void Batch::setLabel(const std::string& label) {
    detail::objectLabel(GL_VERTEX_ARRAY, mVao, label.c_str());
    mVboMesh->setLabel(label);
}

void Batch::draw(GLint first, GLsizei count) {
    Context* ctx = context();
    // The caller's program binding is restored at the end of draw.
    const GLuint previous = ctx->getBoundProgram();
    ctx->bindProgram(mGlsl->getHandle());
    ctx->setStdUniforms(*mGlsl);
    if (mCurrentColorLocation >= 0) {
        const ColorA& c = ctx->getCurrentColor();
        glVertexAttrib4f(static_cast<GLuint>(mCurrentColorLocation), c.r, c.g, c.b, c.a);
    }
    glBindVertexArray(mVao);
    mVboMesh->drawImpl(first, count);
    ctx->countDrawCall();
    // With fast paths on and a framebuffer bound for drawing, that framebuffer is told what was
    // drawn. It gets the mesh's eight bounding corners and primitive when they are known,
    // otherwise only that something unknown was drawn.
    if (Fbo* fbo = fastPaths() ? Fbo::getBoundForDrawing() : nullptr) {
        glm::vec4 corners[8];
        if (mVboMesh->getBoundingCorners(corners))
            ctx->noteDrawn(*fbo, mVboMesh->getGlPrimitive(), corners, 8);
        else
            fbo->noteDrawnUnknown();
    }
    glBindVertexArray(0);
    ctx->bindProgram(previous);
}

} // namespace kit::gl
