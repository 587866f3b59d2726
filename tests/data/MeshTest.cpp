// The two meshes, loaded through kit's ObjLoader exactly as the demo loads them (normals, texture
// coordinates, shared corners), stay within their triangle budgets and sit where the demo draws them.
// The emblem must be closed and enclose its centre, since the demo wraps it in copies of itself scaled
// up by 1 %. The file's own face lines are read only for what the loader hides: it triangulates
// polygons and makes up normals (and drops texture coordinates) when a corner lacks them.
#include "kit/gl/DataSource.h"
#include "kit/gl/ObjLoader.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

std::string pathOf(const std::string& name) {
    return std::string(DATA_DIR) + "/" + name;
}

// What kit's loader yields for a file, viewed as vectors. Each file is parsed once per run.
class Mesh {
public:
    explicit Mesh(const std::string& name) : mObj(kit::loadFile(pathOf(name)), true, true, true) {}

    static const Mesh& load(const std::string& name) {
        static std::map<std::string, std::unique_ptr<Mesh>> sLoaded;
        std::unique_ptr<Mesh>& mesh = sLoaded[name];
        if (!mesh)
            mesh = std::make_unique<Mesh>(name);
        return *mesh;
    }

    const kit::ObjLoader& obj() const { return mObj; }
    size_t numTriangles() const { return mObj.getNumIndices() / 3; }
    uint32_t index(size_t triangle, int corner) const { return mObj.getIndices()[3 * triangle + corner]; }
    glm::vec3 position(uint32_t v) const { return vec3(mObj.getPositions(), v); }
    glm::vec3 normal(uint32_t v) const { return vec3(mObj.getNormals(), v); }
    glm::vec2 texCoord(uint32_t v) const {
        const std::vector<float>& t = mObj.getTexCoords();
        return glm::vec2(t[2 * v], t[2 * v + 1]);
    }
    glm::vec3 corner(size_t triangle, int k) const { return position(index(triangle, k)); }
    glm::vec3 faceNormal(size_t triangle) const {
        return glm::cross(corner(triangle, 1) - corner(triangle, 0), corner(triangle, 2) - corner(triangle, 0));
    }

private:
    static glm::vec3 vec3(const std::vector<float>& a, uint32_t v) {
        return glm::vec3(a[3 * v], a[3 * v + 1], a[3 * v + 2]);
    }

    kit::ObjLoader mObj;
};

bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// True for a face corner written "v/vt/vn" with all three indices present.
bool hasAllThreeIndices(const std::string& corner) {
    const size_t a = corner.find('/'), b = corner.find('/', a + 1);
    return a != std::string::npos && b != std::string::npos && a > 0 && b > a + 1 && b + 1 < corner.size() &&
           corner.find('/', b + 1) == std::string::npos;
}

struct MeshCase {
    const char* file;
    size_t minTriangles, maxTriangles;
};

void PrintTo(const MeshCase& c, std::ostream* os) {
    *os << c.file;
}

class EveryMesh : public ::testing::TestWithParam<MeshCase> {};

TEST_P(EveryMesh, LoadsWithNormalsAndTextureCoordinatesWithinBudget) {
    const Mesh& mesh = Mesh::load(GetParam().file);
    const kit::ObjLoader& obj = mesh.obj();
    ASSERT_TRUE(obj.hasNormals());
    ASSERT_TRUE(obj.hasTexCoords());
    ASSERT_EQ(obj.getNormals().size(), obj.getPositions().size());
    ASSERT_EQ(obj.getTexCoords().size(), 2 * obj.getNumVertices());
    EXPECT_EQ(obj.getNumIndices() % 3, 0u);
    EXPECT_GE(mesh.numTriangles(), GetParam().minTriangles);
    EXPECT_LE(mesh.numTriangles(), GetParam().maxTriangles);
}

// The loader would quietly split a polygon into triangles and replace the file's normals by smooth
// ones when one corner lacks a normal, so the faces are checked as the file writes them.
TEST_P(EveryMesh, FileWritesTrianglesWithNormalAndTextureCoordinateOnEveryCorner) {
    std::istringstream lines(kit::loadFile(pathOf(GetParam().file))->getBuffer());
    std::string line, firstBad;
    size_t faces = 0, bad = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("f ", 0) != 0)
            continue;
        std::istringstream corners(line.substr(2));
        std::string corner;
        int count = 0;
        bool complete = true;
        while (corners >> corner) {
            ++count;
            complete = complete && hasAllThreeIndices(corner);
        }
        ++faces;
        if ((count != 3 || !complete) && bad++ == 0)
            firstBad = line;
    }
    EXPECT_EQ(bad, 0u) << "first: " << firstBad;
    EXPECT_EQ(faces, Mesh::load(GetParam().file).numTriangles()) << "the loader lost or added triangles";
}

TEST_P(EveryMesh, HasNoDegenerateOrNonFiniteValues) {
    const Mesh& mesh = Mesh::load(GetParam().file);
    ASSERT_GT(mesh.numTriangles(), 0u);
    size_t degenerate = 0, badNormal = 0, badTexCoord = 0;
    for (size_t t = 0; t < mesh.numTriangles(); ++t) {
        degenerate += glm::length(mesh.faceNormal(t)) > 1e-7f ? 0 : 1;
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = mesh.index(t, k);
            const glm::vec3 p = mesh.position(v), n = mesh.normal(v);
            const glm::vec2 uv = mesh.texCoord(v);
            ASSERT_TRUE(finite(p) && finite(n)) << "triangle " << t;
            ASSERT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y)) << "triangle " << t;
            badNormal += std::fabs(glm::length(n) - 1.0f) <= 1e-3f ? 0 : 1;
            badTexCoord += uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f ? 0 : 1;
        }
    }
    EXPECT_EQ(degenerate, 0u);
    EXPECT_EQ(badNormal, 0u) << "corners whose normal is not unit length";
    EXPECT_EQ(badTexCoord, 0u) << "corners with texture coordinates outside 0..1";
}

// Lambert lighting and back faces depend on it: each corner's normal lies on the side that the
// triangle's winding (counter-clockwise seen from outside) says is out.
TEST_P(EveryMesh, NormalsAgreeWithWinding) {
    const Mesh& mesh = Mesh::load(GetParam().file);
    int wrong = 0;
    for (size_t t = 0; t < mesh.numTriangles(); ++t) {
        const glm::vec3 n = glm::normalize(mesh.faceNormal(t));
        for (int k = 0; k < 3; ++k)
            wrong += glm::dot(n, mesh.normal(mesh.index(t, k))) <= 0.0f ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(DataFiles, EveryMesh,
                         ::testing::Values(MeshCase{"dravel.obj", 3000, 8000}, MeshCase{"tpl.obj", 100, 8000}),
                         [](const ::testing::TestParamInfo<MeshCase>& test) {
                             return std::string(test.param.file).substr(0, std::string(test.param.file).find('.'));
                         });

std::pair<glm::vec3, glm::vec3> bounds(const Mesh& mesh) {
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (uint32_t v = 0; v < mesh.obj().getNumVertices(); ++v) {
        lo = glm::min(lo, mesh.position(v));
        hi = glm::max(hi, mesh.position(v));
    }
    return {lo, hi};
}

TEST(EmblemMesh, IsCentredWithRadiusOne) {
    const Mesh& mesh = Mesh::load("dravel.obj");
    const auto [lo, hi] = bounds(mesh);
    float radius = 0.0f;
    for (uint32_t v = 0; v < mesh.obj().getNumVertices(); ++v)
        radius = std::fmax(radius, glm::length(mesh.position(v)));
    EXPECT_NEAR(radius, 1.0f, 0.01f);
    EXPECT_LT(glm::length((lo + hi) * 0.5f), 0.05f);
}

// Every edge, counted on shared positions (the loader splits a position wherever its normal or
// texture coordinate changes), belongs to exactly two triangles that run along it in opposite
// directions: no holes, no cracks at the texture seams, consistent winding.
TEST(EmblemMesh, IsClosed) {
    const Mesh& mesh = Mesh::load("dravel.obj");
    std::map<std::tuple<float, float, float>, int> positionIds;
    std::vector<int> idOf(mesh.obj().getNumVertices());
    for (uint32_t v = 0; v < idOf.size(); ++v) {
        const glm::vec3 p = mesh.position(v);
        idOf[v] =
            positionIds.emplace(std::make_tuple(p.x, p.y, p.z), static_cast<int>(positionIds.size())).first->second;
    }
    std::map<std::pair<int, int>, int> directed;
    for (size_t t = 0; t < mesh.numTriangles(); ++t) {
        for (int k = 0; k < 3; ++k)
            ++directed[{idOf[mesh.index(t, k)], idOf[mesh.index(t, (k + 1) % 3)]}];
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
    const Mesh& mesh = Mesh::load("dravel.obj");
    float volume = 0.0f;
    float worst = 1.0f;
    for (size_t t = 0; t < mesh.numTriangles(); ++t) {
        volume += glm::dot(mesh.corner(t, 0), glm::cross(mesh.corner(t, 1), mesh.corner(t, 2))) / 6.0f;
        for (int k = 0; k < 3; ++k)
            worst = std::fmin(worst, glm::dot(glm::normalize(mesh.corner(t, k)), mesh.normal(mesh.index(t, k))));
    }
    EXPECT_GT(volume, 0.1f);
    EXPECT_GT(worst, 0.1f);
}

TEST(EmblemMesh, TextureCoordinatesSpanTheTexture) {
    const Mesh& mesh = Mesh::load("dravel.obj");
    glm::vec2 lo(1.0f), hi(0.0f);
    for (uint32_t v = 0; v < mesh.obj().getNumVertices(); ++v) {
        lo = glm::min(lo, mesh.texCoord(v));
        hi = glm::max(hi, mesh.texCoord(v));
    }
    EXPECT_LT(lo.x, 0.01f);
    EXPECT_LT(lo.y, 0.01f);
    EXPECT_GT(hi.x, 0.99f);
    EXPECT_GT(hi.y, 0.99f);
}

// The pedestal stands on the origin and, drawn at half size, stays under the emblem that floats at
// height 10 with radius 3.
TEST(PedestalMesh, StandsOnTheOriginUnderTheFloatingEmblem) {
    const auto [lo, hi] = bounds(Mesh::load("tpl.obj"));
    EXPECT_NEAR(lo.y, 0.0f, 1e-4f);
    EXPECT_GT(hi.y * 0.5f, 5.0f);
    EXPECT_LT(hi.y * 0.5f, 10.0f - 3.0f);
    EXPECT_NEAR(lo.x + hi.x, 0.0f, 0.05f);
    EXPECT_NEAR(lo.z + hi.z, 0.0f, 0.05f);
}

} // namespace
