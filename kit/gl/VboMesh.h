// Vertex meshes in buffer objects (the framework's `VboMesh`). A mesh is made either from layouts (one
// buffer per layout, its attributes interleaved or one after another, data uploaded later with
// `bufferAttrib`) or from a geometry source (one interleaved static buffer and 32-bit indices). All
// attributes are floats. `bufferAttrib` rewrites one attribute and leaves the others in its buffer alone.
#pragma once

#include "kit/gl/Geom.h"
#include "kit/gl/Vbo.h"

#include <epoxy/gl.h>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit::gl {

class VboMesh;
using VboMeshRef = std::shared_ptr<VboMesh>;

class VboMesh {
public:
    class Layout {
    public:
        struct AttribInfo {
            geom::Attrib attrib;
            uint8_t dims;
        };

        // Buffer usage hint (GL_STATIC_DRAW by default).
        Layout& usage(GLenum usage) {
            mUsage = usage;
            return *this;
        }
        // Interleave the attributes of this buffer (on by default) or store them one after another.
        Layout& interleave(bool interleave = true) {
            mInterleave = interleave;
            return *this;
        }
        // Adds a float attribute of `dims` components (1 to 4).
        Layout& attrib(geom::Attrib attrib, uint8_t dims) {
            mAttribs.push_back({attrib, dims});
            return *this;
        }

        GLenum getUsage() const { return mUsage; }
        bool getInterleave() const { return mInterleave; }
        const std::vector<AttribInfo>& getAttribs() const { return mAttribs; }

    private:
        GLenum mUsage = GL_STATIC_DRAW;
        bool mInterleave = true;
        std::vector<AttribInfo> mAttribs;
    };

    // Where an attribute lives: its buffer, byte offset of vertex 0 and byte stride.
    struct Placement {
        geom::Attrib attrib;
        uint8_t dims;
        size_t buffer;
        size_t offset;
        size_t stride;
    };

    // A mesh of `numVertices` vertices drawn as `glPrimitive`, one buffer per layout; contents undefined
    // until `bufferAttrib`. With `numIndices` > 0 and no `indexVbo`, an index buffer of that many
    // `indexType` entries is made (contents undefined).
    static VboMeshRef create(uint32_t numVertices, GLenum glPrimitive, const std::vector<Layout>& vertexArrayLayouts,
                             uint32_t numIndices = 0, GLenum indexType = GL_UNSIGNED_SHORT,
                             const VboRef& indexVbo = VboRef());
    // A static mesh of everything the source provides.
    static VboMeshRef create(const geom::Source& source);

    // Replaces the data of one attribute from the first vertex on (`dataSizeBytes` at most the
    // attribute's whole size); throws kit::Exception for an attribute the mesh lacks or too much data.
    void bufferAttrib(geom::Attrib attrib, size_t dataSizeBytes, const void* data);
    template <typename T> void bufferAttrib(geom::Attrib attrib, const std::vector<T>& data) {
        bufferAttrib(attrib, data.size() * sizeof(T), data.data());
    }

    uint32_t getNumVertices() const { return mNumVertices; }
    uint32_t getNumIndices() const { return mNumIndices; }
    GLenum getGlPrimitive() const { return mPrimitive; }
    GLenum getIndexDataType() const { return mIndexType; }
    bool hasAttrib(geom::Attrib attrib) const { return findPlacement(attrib) != nullptr; }
    // The eight corners of the box that holds every vertex position (w = 1); false when unknown (positions
    // not all written through kit, or with a w other than 1).
    bool getBoundingCorners(glm::vec4 corners[8]) const;

    const std::vector<Placement>& getPlacements() const { return mPlacements; }
    const VboRef& getBuffer(size_t i) const { return mBuffers[i].vbo; }
    const VboRef& getIndexVbo() const { return mIndexVbo; }
    // Names the buffers "<label> vertices" (numbered when there are several) and "<label> indices".
    void setLabel(const std::string& label) const;
    // Issues the draw call; a vertex array holding this mesh's buffers must be bound.
    void drawImpl(GLint first = 0, GLsizei count = -1) const;

private:
    VboMesh() = default;
    const Placement* findPlacement(geom::Attrib attrib) const;
    // Sets the position box from `count` positions of `dims` floats each.
    void boundPositions(const float* positions, size_t count, uint8_t dims);

    struct Buffer {
        VboRef vbo;
        size_t stride = 0;           // non-zero when several attributes are interleaved
        std::vector<uint8_t> shadow; // CPU copy for strided writes, read back on first need
    };

    uint32_t mNumVertices = 0, mNumIndices = 0;
    GLenum mPrimitive = GL_TRIANGLES, mIndexType = GL_UNSIGNED_SHORT;
    std::vector<Buffer> mBuffers;
    std::vector<Placement> mPlacements;
    VboRef mIndexVbo;
    bool mBoundsKnown = false;
    glm::vec3 mBoundsMin{0.0f}, mBoundsMax{0.0f};
};

} // namespace kit::gl
