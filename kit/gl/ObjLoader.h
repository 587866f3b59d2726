// Wavefront OBJ meshes as a geometry source (the framework's `ObjLoader`), parsed by tinyobjloader. The
// whole file is parsed in the constructor, which touches no OpenGL, so a loader can be a static object
// built before any context exists. Faces are triangulated; with `optimize` equal corners (same position,
// normal and texture coordinate) share one vertex and the mesh is indexed, without it every corner is its
// own vertex. Normals are smooth normals computed from the faces when the file has none. Materials and
// vertex colours are ignored. A file that cannot be read, is not OBJ or holds no faces throws
// kit::Exception naming the file; a value that is not a finite number (as a float), a face with fewer than
// three or more than kMaxFaceCorners corners or corners of mixed forms, an index to an element the file does
// not have, more than kMaxElements vertices, texture coordinates, normals or triangles, or a NUL byte names the
// file and the line. Running out of memory names the file.
#pragma once

#include "kit/gl/DataSource.h"
#include "kit/gl/Geom.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

class ObjLoader : public geom::Source {
public:
    // Bounds that keep the largest file kit reads to seconds and a few hundred MB (triangulating one face
    // takes time that grows faster than the square of its corners); the demo's meshes have 3 corners a
    // face and a few thousand vertices.
    static constexpr size_t kMaxFaceCorners = 64;
    static constexpr size_t kMaxElements = 500000;

    ObjLoader(const DataSourceRef& dataSource, bool includeNormals = true, bool includeTexCoords = true,
              bool optimize = true);

    void loadInto(geom::MeshData& data) const override;

    size_t getNumVertices() const { return mPositions.size() / 3; }
    size_t getNumIndices() const { return mIndices.size(); }
    bool hasNormals() const { return !mNormals.empty(); }
    bool hasTexCoords() const { return !mTexCoords.empty(); }
    const std::vector<float>& getPositions() const { return mPositions; }
    const std::vector<float>& getNormals() const { return mNormals; }
    const std::vector<float>& getTexCoords() const { return mTexCoords; }
    const std::vector<uint32_t>& getIndices() const { return mIndices; }

private:
    void load(const DataSource& dataSource, bool includeNormals, bool includeTexCoords, bool optimize);

    std::vector<float> mPositions, mNormals, mTexCoords;
    std::vector<uint32_t> mIndices;
};

} // namespace kit
