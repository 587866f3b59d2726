// The stock geometry sources. See Geom.h.
#include "kit/gl/Geom.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cmath>

namespace kit::geom {

// NUM_ATTRIBS and any other value outside the enum give an empty string.
const char* defaultAttribName(Attrib attrib) {
    switch (attrib) {
    case POSITION:
        return "ciPosition";
    case COLOR:
        return "ciColor";
    case TEX_COORD_0:
        return "ciTexCoord0";
    case NORMAL:
        return "ciNormal";
    case CUSTOM_0:
        return "ciCustom0";
    default:
        return "";
    }
}

void Rect::loadInto(MeshData& data) const {
    const Rectf& r = mRect;
    // Every call overwrites the primitive, the vertex count and three attributes. Indices are
    // cleared so the strip draws without an index buffer.
    data.primitive = GL_TRIANGLE_STRIP;
    data.numVertices = 4;
    // Upper-left, upper-right, lower-left, lower-right.
    data.set(POSITION, 2, {r.x1, r.y1, r.x2, r.y1, r.x1, r.y2, r.x2, r.y2});
    data.set(TEX_COORD_0, 2, {0, 1, 1, 1, 0, 0, 1, 0});
    // One (0, 0, 1) normal is repeated for each of the four vertices.
    data.set(NORMAL, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    data.indices.clear();
}

void Cube::loadInto(MeshData& data) const {
    struct Face {
        glm::vec3 centre, uAxis, vAxis;
    };
    // Each face spans centre +- uAxis +- vAxis; texture s runs along uAxis, t along vAxis.
    static const Face faces[6] = {
        {{0.5f, 0, 0}, {0, 0, 0.5f}, {0, 0.5f, 0}},  {{0, 0.5f, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}},
        {{0, 0, 0.5f}, {0, 0.5f, 0}, {0.5f, 0, 0}},  {{-0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}},
        {{0, -0.5f, 0}, {0, 0, 0.5f}, {0.5f, 0, 0}}, {{0, 0, -0.5f}, {0.5f, 0, 0}, {0, 0.5f, 0}},
    };
    std::vector<float> positions, normals, texCoords;
    data.indices.clear();
    for (const Face& f : faces) {
        // Three floats per position, so base is the index of this face's first vertex: 0, 4, 8,
        // and so on.
        const uint32_t base = static_cast<uint32_t>(positions.size() / 3);
        // The normal is the unit direction of the face centre, for example (0.5, 0, 0) gives (1,
        // 0, 0).
        const glm::vec3 n = glm::normalize(f.centre);
        for (int v = 0; v <= 1; ++v) {
            for (int u = 0; u <= 1; ++u) {
                // u and v in {0, 1} become multipliers -1 and +1. Example: on +X, u = 1 and v = 0
                // give (0.5, 0, 0) + (0, 0, 0.5) - (0, 0.5, 0) = (0.5, -0.5, 0.5).
                const glm::vec3 p = f.centre + (static_cast<float>(u) * 2.0f - 1.0f) * f.uAxis +
                                    (static_cast<float>(v) * 2.0f - 1.0f) * f.vAxis;
                positions.insert(positions.end(), {p.x, p.y, p.z});
                normals.insert(normals.end(), {n.x, n.y, n.z});
                texCoords.insert(texCoords.end(), {static_cast<float>(u), static_cast<float>(v)});
            }
        }
        // Corners (u, v): base = (0, 0), +1 = (1, 0), +2 = (0, 1), +3 = (1, 1).
        data.indices.insert(data.indices.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
    }
    data.primitive = GL_TRIANGLES;
    // 6 faces times 4 corners.
    data.numVertices = 24;
    data.set(POSITION, 3, std::move(positions));
    data.set(NORMAL, 3, std::move(normals));
    data.set(TEX_COORD_0, 2, std::move(texCoords));
}

void Icosahedron::loadInto(MeshData& data) const {
    // Corners of the icosahedron that fits the cube [-1, 1]: (+-1/phi, +-1, 0) and cyclic permutations.
    const float p = 2.0f / (1.0f + std::sqrt(5.0f));
    const glm::vec3 corners[12] = {{-p, 1, 0},  {p, 1, 0},  {-p, -1, 0}, {p, -1, 0}, {0, -p, 1},  {0, p, 1},
                                   {0, -p, -1}, {0, p, -1}, {1, 0, -p},  {1, 0, p},  {-1, 0, -p}, {-1, 0, p}};
    static const uint8_t faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11},
                                         {5, 11, 4}, {1, 5, 9},  {7, 1, 8},  {10, 7, 6}, {11, 10, 2},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},  {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},  {9, 8, 1}};
    // Texture coordinates repeat per face in four groups of five faces.
    static const float faceTexCoords[4][6] = {
        {0, 0, 0, 1, 1, 0}, {1, 0, 0, 1, 1, 1}, {1, 1, 0, 1, 1, 0}, {1, 0, 0, 1, 0, 0}};
    std::vector<float> positions, normals, texCoords;
    data.indices.clear();
    for (int f = 0; f < 20; ++f) {
        const glm::vec3& a = corners[faces[f][0]];
        const glm::vec3& b = corners[faces[f][1]];
        const glm::vec3& c = corners[faces[f][2]];
        // The normal follows each triangle's winding through the cross product. Corners are
        // repeated per face (3 x 20 = 60 vertices), which keeps the shading flat.
        const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
        for (int k = 0; k < 3; ++k) {
            const glm::vec3& v = corners[faces[f][k]];
            positions.insert(positions.end(), {v.x, v.y, v.z});
            normals.insert(normals.end(), {n.x, n.y, n.z});
            // f / 5 picks the group, so faces 0 to 4 use row 0 and faces 15 to 19 use row 3.
            // Column k * 2 holds corner k's s value.
            texCoords.insert(texCoords.end(), {faceTexCoords[f / 5][k * 2], faceTexCoords[f / 5][k * 2 + 1]});
            // The indices simply run from 0 to 59 in vertex order.
            data.indices.push_back(static_cast<uint32_t>(f * 3 + k));
        }
    }
    data.primitive = GL_TRIANGLES;
    data.numVertices = 60;
    data.set(POSITION, 3, std::move(positions));
    data.set(NORMAL, 3, std::move(normals));
    data.set(TEX_COORD_0, 2, std::move(texCoords));
}

} // namespace kit::geom
