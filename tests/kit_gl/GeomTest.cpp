// The stock geometry sources as the framework makes them: which way each face of the cube and each
// triangle of the icosahedron faces, how the texture lies on the rectangle and on each face of the cube
// (the hall's pillars and floor show it). No OpenGL needed: the sources only fill vertex arrays.
#include "kit/gl/Geom.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace geom = kit::geom;

namespace {

glm::vec3 vec3At(const geom::MeshData& d, geom::Attrib a, uint32_t i) {
    const std::vector<float>& v = d.attribs[a];
    return {v[i * 3], v[i * 3 + 1], v[i * 3 + 2]};
}

glm::vec2 vec2At(const geom::MeshData& d, geom::Attrib a, uint32_t i) {
    const std::vector<float>& v = d.attribs[a];
    return {v[i * 2], v[i * 2 + 1]};
}

// Every triangle turns counter-clockwise seen from outside: its winding agrees with its vertices' normals.
void expectOutwardTriangles(const geom::MeshData& d, const std::string& name) {
    ASSERT_EQ(d.primitive, static_cast<GLenum>(GL_TRIANGLES)) << name;
    for (size_t t = 0; t + 2 < d.indices.size(); t += 3) {
        const uint32_t a = d.indices[t], b = d.indices[t + 1], c = d.indices[t + 2];
        const glm::vec3 winding =
            glm::normalize(glm::cross(vec3At(d, geom::POSITION, b) - vec3At(d, geom::POSITION, a),
                                      vec3At(d, geom::POSITION, c) - vec3At(d, geom::POSITION, a)));
        for (uint32_t v : {a, b, c})
            EXPECT_GT(glm::dot(winding, vec3At(d, geom::NORMAL, v)), 0.999f) << name << ", triangle " << t / 3;
    }
}

// Loads a closed shape and checks what every closed shape owes: its vertex and index counts, no colours
// (so it takes the current colour), every triangle facing out.
void loadClosedShape(const geom::Source& source, uint32_t vertices, size_t indices, const std::string& name,
                     geom::MeshData* d) {
    source.loadInto(*d);
    ASSERT_EQ(d->numVertices, vertices) << name;
    ASSERT_EQ(d->indices.size(), indices) << name;
    EXPECT_EQ(d->dims[geom::COLOR], 0) << name;
    expectOutwardTriangles(*d, name);
}

TEST(Geom, RectangleCarriesTheFrameworksTextureCornersAndFacesPlusZ) {
    geom::MeshData d;
    geom::Rect(kit::Rectf(0, 0, 256, 128)).loadInto(d);
    ASSERT_EQ(d.numVertices, 4u);
    EXPECT_EQ(d.primitive, static_cast<GLenum>(GL_TRIANGLE_STRIP));
    EXPECT_EQ(d.dims[geom::POSITION], 2);
    EXPECT_EQ(d.dims[geom::COLOR], 0) << "no colours: the current colour is used";
    struct Corner {
        glm::vec2 position, texCoord;
    };
    const Corner corners[4] = {{{0, 0}, {0, 1}}, {{256, 0}, {1, 1}}, {{0, 128}, {0, 0}}, {{256, 128}, {1, 0}}};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(vec2At(d, geom::POSITION, i), corners[i].position) << i;
        EXPECT_EQ(vec2At(d, geom::TEX_COORD_0, i), corners[i].texCoord) << i;
        EXPECT_EQ(vec3At(d, geom::NORMAL, i), glm::vec3(0, 0, 1)) << i;
    }
}

TEST(Geom, CubeFacesPointOutwardAndEachFaceLaysTheTextureAlongItsOwnAxes) {
    geom::MeshData d;
    ASSERT_NO_FATAL_FAILURE(loadClosedShape(geom::Cube(), 24, 36, "cube", &d));
    // For each face, the axes along which s and t grow from 0 to 1 across the unit cube.
    struct Face {
        glm::vec3 normal, sAxis, tAxis;
    };
    const Face faces[6] = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                           {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
    int seen[6] = {};
    for (uint32_t i = 0; i < 24; ++i) {
        const glm::vec3 p = vec3At(d, geom::POSITION, i), n = vec3At(d, geom::NORMAL, i);
        EXPECT_EQ(glm::abs(p), glm::vec3(0.5f)) << "vertex " << i << " is a corner of the unit cube";
        for (int f = 0; f < 6; ++f) {
            if (n != faces[f].normal)
                continue;
            ++seen[f];
            EXPECT_FLOAT_EQ(glm::dot(p, n), 0.5f) << "vertex " << i << " lies on its face";
            const glm::vec2 expected(glm::dot(p, faces[f].sAxis) + 0.5f, glm::dot(p, faces[f].tAxis) + 0.5f);
            EXPECT_EQ(vec2At(d, geom::TEX_COORD_0, i), expected) << "vertex " << i << " of face " << f;
        }
    }
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(seen[f], 4) << "face " << f;
}

TEST(Geom, IcosahedronHasTwentyFlatOutwardFacesWithTheirOwnTextureCorners) {
    geom::MeshData d;
    ASSERT_NO_FATAL_FAILURE(loadClosedShape(geom::Icosahedron(), 60, 60, "icosahedron", &d));
    const float inverseGolden = 2.0f / (1.0f + std::sqrt(5.0f));
    for (uint32_t i = 0; i < 60; ++i) {
        // Corners at (+-1/phi, +-1, 0) and their cyclic permutations: the unit cube's faces touch it.
        glm::vec3 sorted = glm::abs(vec3At(d, geom::POSITION, i));
        if (sorted.x < sorted.y)
            std::swap(sorted.x, sorted.y);
        if (sorted.y < sorted.z)
            std::swap(sorted.y, sorted.z);
        if (sorted.x < sorted.y)
            std::swap(sorted.x, sorted.y);
        EXPECT_NEAR(glm::length(sorted - glm::vec3(1.0f, inverseGolden, 0.0f)), 0.0f, 1e-6f) << i;
        EXPECT_NEAR(glm::length(vec3At(d, geom::NORMAL, i)), 1.0f, 1e-6f) << i;
    }
    for (uint32_t f = 0; f < 20; ++f) {
        const glm::vec3 n = vec3At(d, geom::NORMAL, f * 3);
        const glm::vec3 centre = (vec3At(d, geom::POSITION, f * 3) + vec3At(d, geom::POSITION, f * 3 + 1) +
                                  vec3At(d, geom::POSITION, f * 3 + 2)) /
                                 3.0f;
        EXPECT_GT(glm::dot(n, glm::normalize(centre)), 0.99f) << "face " << f << " is flat and faces outward";
        // Three different corners of the texture, so a textured face is never a smear.
        const glm::vec2 a = vec2At(d, geom::TEX_COORD_0, f * 3), b = vec2At(d, geom::TEX_COORD_0, f * 3 + 1),
                        c = vec2At(d, geom::TEX_COORD_0, f * 3 + 2);
        EXPECT_NE(std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)), 0.0f) << "face " << f;
    }
}

} // namespace
