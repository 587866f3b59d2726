// The two meshes load as the demo loads them (normals and texture coordinates on every corner),
// stay within their triangle budgets and sit where the demo draws them. The emblem must be
// closed and enclose its centre, since the demo wraps it in copies of itself scaled up by 1 %.
#include <gtest/gtest.h>
#include <tiny_obj_loader.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Triangle {
    int position[3];
    glm::vec3 p[3];
    glm::vec3 n[3];
    glm::vec2 uv[3];
};

struct LoadedMesh {
    std::vector<glm::vec3> positions;
    std::vector<Triangle> triangles;
};

LoadedMesh load(const std::string& name) {
    tinyobj::ObjReader reader;
    tinyobj::ObjReaderConfig config;
    config.triangulate = false; // a polygon that is not a triangle is a fault of the file
    EXPECT_TRUE(reader.ParseFromFile(std::string(DATA_DIR) + "/" + name, config)) << reader.Error();
    const tinyobj::attrib_t& a = reader.GetAttrib();
    LoadedMesh mesh;
    for (size_t i = 0; i + 2 < a.vertices.size(); i += 3) {
        mesh.positions.push_back(glm::vec3(a.vertices[i], a.vertices[i + 1], a.vertices[i + 2]));
    }
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        size_t index = 0;
        for (unsigned char count : shape.mesh.num_face_vertices) {
            EXPECT_EQ(count, 3) << name << ": a face is not a triangle";
            Triangle t;
            for (int k = 0; k < 3; ++k) {
                const tinyobj::index_t& c = shape.mesh.indices[index + k];
                EXPECT_GE(c.normal_index, 0) << name << ": a corner has no normal";
                EXPECT_GE(c.texcoord_index, 0) << name << ": a corner has no texture coordinate";
                if (c.normal_index < 0 || c.texcoord_index < 0) {
                    return mesh;
                }
                t.position[k] = c.vertex_index;
                t.p[k] = mesh.positions[c.vertex_index];
                t.n[k] = glm::vec3(a.normals[3 * c.normal_index], a.normals[3 * c.normal_index + 1],
                                   a.normals[3 * c.normal_index + 2]);
                t.uv[k] = glm::vec2(a.texcoords[2 * c.texcoord_index], a.texcoords[2 * c.texcoord_index + 1]);
            }
            mesh.triangles.push_back(t);
            index += count;
        }
    }
    return mesh;
}

glm::vec3 faceNormal(const Triangle& t) {
    return glm::cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
}

bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct MeshCase {
    const char* file;
    size_t minTriangles, maxTriangles;
};

void PrintTo(const MeshCase& c, std::ostream* os) {
    *os << c.file;
}

class EveryMesh : public ::testing::TestWithParam<MeshCase> {};

TEST_P(EveryMesh, HasTrianglesWithinBudget) {
    LoadedMesh mesh = load(GetParam().file);
    EXPECT_GE(mesh.triangles.size(), GetParam().minTriangles);
    EXPECT_LE(mesh.triangles.size(), GetParam().maxTriangles);
}

TEST_P(EveryMesh, HasNoDegenerateOrNonFiniteValues) {
    LoadedMesh mesh = load(GetParam().file);
    ASSERT_FALSE(mesh.triangles.empty());
    for (const Triangle& t : mesh.triangles) {
        EXPECT_GT(glm::length(faceNormal(t)), 1e-7f) << "degenerate triangle at " << t.p[0].x << " " << t.p[0].y;
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(finite(t.p[k]) && finite(t.n[k]));
            ASSERT_TRUE(std::isfinite(t.uv[k].x) && std::isfinite(t.uv[k].y));
            EXPECT_NEAR(glm::length(t.n[k]), 1.0f, 1e-3f);
            EXPECT_TRUE(t.uv[k].x >= 0.0f && t.uv[k].x <= 1.0f && t.uv[k].y >= 0.0f && t.uv[k].y <= 1.0f);
        }
    }
}

// Lambert lighting and back faces depend on it: each corner's normal lies on the side that the
// triangle's winding (counter-clockwise seen from outside) says is out.
TEST_P(EveryMesh, NormalsAgreeWithWinding) {
    LoadedMesh mesh = load(GetParam().file);
    int wrong = 0;
    for (const Triangle& t : mesh.triangles) {
        glm::vec3 n = glm::normalize(faceNormal(t));
        for (int k = 0; k < 3; ++k) {
            wrong += glm::dot(n, t.n[k]) <= 0.0f ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(DataFiles, EveryMesh,
                         ::testing::Values(MeshCase{"dravel.obj", 3000, 8000}, MeshCase{"tpl.obj", 100, 8000}),
                         [](const ::testing::TestParamInfo<MeshCase>& info) {
                             return std::string(info.param.file).substr(0, std::string(info.param.file).find('.'));
                         });

TEST(EmblemMesh, IsCentredWithRadiusOne) {
    LoadedMesh mesh = load("dravel.obj");
    glm::vec3 lo(1e9f), hi(-1e9f);
    float radius = 0.0f;
    for (const glm::vec3& p : mesh.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        radius = std::fmax(radius, glm::length(p));
    }
    EXPECT_NEAR(radius, 1.0f, 0.01f);
    EXPECT_LT(glm::length((lo + hi) * 0.5f), 0.05f);
}

// Every edge, counted on position indices, belongs to exactly two triangles that run along it in
// opposite directions: no holes, no cracks at the texture seams, consistent winding.
TEST(EmblemMesh, IsClosed) {
    LoadedMesh mesh = load("dravel.obj");
    std::map<std::pair<int, int>, int> directed;
    for (const Triangle& t : mesh.triangles) {
        for (int k = 0; k < 3; ++k) {
            ++directed[{t.position[k], t.position[(k + 1) % 3]}];
        }
    }
    int open = 0, repeated = 0;
    for (const auto& [edge, count] : directed) {
        repeated += count > 1 ? 1 : 0;
        open += directed.count({edge.second, edge.first}) == 0 ? 1 : 0;
    }
    EXPECT_EQ(open, 0);
    EXPECT_EQ(repeated, 0);
}

// The demo draws the emblem inside copies of itself scaled about the centre by 1.01 and 1.0033.
// Such a shell covers the emblem only where the surface faces away from the centre.
TEST(EmblemMesh, FacesAwayFromItsCentreEverywhere) {
    LoadedMesh mesh = load("dravel.obj");
    float volume = 0.0f;
    float worst = 1.0f;
    for (const Triangle& t : mesh.triangles) {
        volume += glm::dot(t.p[0], glm::cross(t.p[1], t.p[2])) / 6.0f;
        for (int k = 0; k < 3; ++k) {
            worst = std::fmin(worst, glm::dot(glm::normalize(t.p[k]), t.n[k]));
        }
    }
    EXPECT_GT(volume, 0.1f);
    EXPECT_GT(worst, 0.1f);
}

TEST(EmblemMesh, TextureCoordinatesSpanTheTexture) {
    LoadedMesh mesh = load("dravel.obj");
    glm::vec2 lo(1.0f), hi(0.0f);
    for (const Triangle& t : mesh.triangles) {
        for (int k = 0; k < 3; ++k) {
            lo = glm::min(lo, t.uv[k]);
            hi = glm::max(hi, t.uv[k]);
        }
    }
    EXPECT_LT(lo.x, 0.01f);
    EXPECT_LT(lo.y, 0.01f);
    EXPECT_GT(hi.x, 0.99f);
    EXPECT_GT(hi.y, 0.99f);
}

// The pedestal stands on the origin and, drawn at half size, stays under the emblem that floats at
// height 10 with radius 3.
TEST(PedestalMesh, StandsOnTheOriginUnderTheFloatingEmblem) {
    LoadedMesh mesh = load("tpl.obj");
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : mesh.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    EXPECT_NEAR(lo.y, 0.0f, 1e-4f);
    EXPECT_GT(hi.y * 0.5f, 5.0f);
    EXPECT_LT(hi.y * 0.5f, 10.0f - 3.0f);
    EXPECT_NEAR(lo.x + hi.x, 0.0f, 0.05f);
    EXPECT_NEAR(lo.z + hi.z, 0.0f, 0.05f);
}

} // namespace
