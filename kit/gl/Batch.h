// A mesh paired with the program that draws it (the framework's `Batch`). The vertex array is built once:
// each mesh attribute feeds the program input named by the attribute mapping or, without an entry, by
// its default name (ciPosition, ciColor, ciTexCoord0, ciNormal, ciCustom0). At each draw the program is
// bound for the call (the previous one is current again afterwards), the standard matrix uniforms are set
// from the current matrices and, for a mesh without colours, `ciColor` is the current colour.
#pragma once

#include "kit/gl/Geom.h"
#include "kit/gl/GlslProg.h"
#include "kit/gl/VboMesh.h"

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>

namespace kit::gl {

class Batch;
using BatchRef = std::shared_ptr<Batch>;

class Batch {
public:
    using AttributeMapping = std::map<geom::Attrib, std::string>;

    static BatchRef create(const VboMeshRef& vboMesh, const GlslProgRef& glsl,
                           const AttributeMapping& attributeMapping = AttributeMapping());
    // From a geometry source (geom::Rect, geom::Cube, geom::Icosahedron, an ObjLoader): the batch keeps its
    // own copy of the vertices.
    static BatchRef create(const geom::Source& source, const GlslProgRef& glsl,
                           const AttributeMapping& attributeMapping = AttributeMapping());
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Draws `count` vertices (or indices) from `first`; -1 draws all.
    void draw(GLint first = 0, GLsizei count = -1);

    // Names the vertex array and the mesh's buffers in the driver's messages and a debugger's lists (by
    // default the vertex array is "batch of <program>").
    void setLabel(const std::string& label);

    const VboMeshRef& getVboMesh() const { return mVboMesh; }
    const GlslProgRef& getGlslProg() const { return mGlsl; }

private:
    Batch(const VboMeshRef& vboMesh, const GlslProgRef& glsl, const AttributeMapping& mapping);

    VboMeshRef mVboMesh;
    GlslProgRef mGlsl;
    GLuint mVao = 0;
    GLint mCurrentColorLocation = -1; // the colour input fed from the current colour, or -1
    uint32_t mGeneration;
};

} // namespace kit::gl
