// Geometry sources (the framework's `geom` namespace): the vertex attributes a mesh can carry and the
// three stock shapes the demo uses, with the framework's defaults.
// - `Rect(Rectf)`: four vertices as a triangle strip in the plane z = 0; texture coordinates (0, 1) at
//   (x1, y1), (1, 1) at (x2, y1), (0, 0) at (x1, y2), (1, 0) at (x2, y2); normal (0, 0, 1).
// - `Cube()`: a unit cube centred on the origin, 24 vertices (4 per face, faces in the order +X, +Y, +Z,
//   -X, -Y, -Z), per-face normals, texture coordinates 0 to 1 across each face along the face's own axes.
// - `Icosahedron()`: 20 flat faces, 60 vertices, corners at (+-0.618, +-1, 0) and its cyclic
//   permutations, face normals and the framework's per-face texture coordinates.
// None of them carries a colour attribute, so they take the current colour when drawn.
#pragma once

#include "kit/gl/Rect.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kit::geom {

enum Attrib { POSITION, COLOR, TEX_COORD_0, NORMAL, CUSTOM_0, NUM_ATTRIBS };

// The default program input name of an attribute: ciPosition, ciColor, ciTexCoord0, ciNormal, ciCustom0.
const char* defaultAttribName(Attrib attrib);

// Vertex data as a source hands it to a mesh: float attributes, one array each, and optional indices.
struct MeshData {
    GLenum primitive = GL_TRIANGLES;
    uint32_t numVertices = 0;
    std::array<uint8_t, NUM_ATTRIBS> dims{};
    std::array<std::vector<float>, NUM_ATTRIBS> attribs;
    std::vector<uint32_t> indices;

    void set(Attrib a, uint8_t d, std::vector<float> values) {
        dims[a] = d;
        attribs[a] = std::move(values);
    }
};

class Source {
public:
    virtual ~Source() = default;
    // Fills `data` with the source's vertices.
    virtual void loadInto(MeshData& data) const = 0;
};

class Rect : public Source {
public:
    // The rectangle (-0.5, -0.5)-(0.5, 0.5).
    Rect() : mRect(-0.5f, -0.5f, 0.5f, 0.5f) {}
    explicit Rect(const Rectf& r) : mRect(r) {}
    void loadInto(MeshData& data) const override;

private:
    Rectf mRect;
};

class Cube : public Source {
public:
    void loadInto(MeshData& data) const override;
};

class Icosahedron : public Source {
public:
    void loadInto(MeshData& data) const override;
};

} // namespace kit::geom
