// The pedestal mesh: an octagonal column turned from a profile of steps, chamfers, a tapered
// shaft, a collar and a recessed top, with four fins, all flat-shaded (one normal per face) so
// every chamfer catches the light as its own facet. Texture coordinates place each face in its
// region of the atlas (PedestalLayout.h); the art is in PedestalTexture.cpp.
#include "tools/datagen/Generators.h"
#include "tools/datagen/PedestalLayout.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace {

using pedestal::Surface;

constexpr int kSides = 8;
constexpr float kPi = 3.14159265358979f;

struct ProfilePoint {
    float r, y;
    Surface surface; // of the segment from this point to the next
};

// From the bottom centre up the outside to the top centre.
const ProfilePoint kProfile[] = {
    {0.0f, 0.0f, pedestal::Disc},    {6.0f, 0.0f, pedestal::Plinth}, {6.0f, 1.2f, pedestal::Bevel},
    {5.6f, 1.6f, pedestal::Disc},    {4.6f, 1.6f, pedestal::Step},   {4.6f, 2.6f, pedestal::Bevel},
    {4.3f, 2.9f, pedestal::Disc},    {3.0f, 2.9f, pedestal::Column}, {2.4f, 10.0f, pedestal::Bevel},
    {3.2f, 10.4f, pedestal::Collar}, {3.2f, 11.3f, pedestal::Bevel}, {2.9f, 11.7f, pedestal::Disc},
    {2.2f, 11.7f, pedestal::Bevel},  {2.0f, 11.45f, pedestal::Disc}, {0.0f, 11.45f, pedestal::Disc},
};

// A fin's outline in its (radius, height) plane, counter-clockwise.
const glm::vec2 kFin[] = {{2.3f, 2.9f}, {4.15f, 2.9f}, {4.15f, 3.7f}, {2.1f, 8.6f}};
constexpr float kFinHalfThickness = 0.18f;

glm::vec2 regionUv(Surface surface, float s, float t) {
    // Half a texel in from the region's border, so linear filtering never reaches a neighbour.
    const pedestal::Region& r = pedestal::kRegions[surface];
    float inset = 0.5f / pedestal::kAtlasSize;
    float u = r.u0 + inset + (r.u1 - r.u0 - 2.0f * inset) * s;
    float v = r.v0 + inset + (r.v1 - r.v0 - 2.0f * inset) * t;
    return glm::vec2(u, v);
}

glm::vec2 discUv(const glm::vec3& p) {
    float s = 0.5f + 0.5f * p.x / pedestal::kDiscRadius;
    float t = 0.5f - 0.5f * p.z / pedestal::kDiscRadius; // seen from above with +x to the right
    return regionUv(pedestal::Disc, s, t);
}

// Adds a flat polygon of three or four corners; turns it round if it faces against `outward`.
void addFace(CMesh& mesh, const std::vector<glm::vec3>& p, const std::vector<glm::vec2>& uv, const glm::vec3& outward) {
    glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
    if (p.size() == 4 && glm::length(n) < 1e-6f) {
        n = glm::cross(p[2] - p[0], p[3] - p[0]);
    }
    n = glm::normalize(n);
    bool flip = glm::dot(n, outward) < 0.0f;
    if (flip) {
        n = -n;
    }
    int normal = mesh.addNormal(n);
    std::vector<CMesh::Corner> c;
    for (size_t i = 0; i < p.size(); ++i) {
        c.push_back({mesh.addPosition(p[i]), mesh.addTexCoord(uv[i]), normal});
    }
    if (flip) {
        std::swap(c[1], c[c.size() - 1]);
    }
    mesh.addTriangle(c[0], c[1], c[2]);
    if (c.size() == 4) {
        mesh.addTriangle(c[0], c[2], c[3]);
    }
}

void addTurnedProfile(CMesh& mesh) {
    const int count = sizeof(kProfile) / sizeof(kProfile[0]);
    for (int k = 0; k + 1 < count; ++k) {
        const ProfilePoint& a = kProfile[k];
        const ProfilePoint& b = kProfile[k + 1];
        glm::vec2 outward2(b.y - a.y, -(b.r - a.r)); // right of the profile's direction
        for (int side = 0; side < kSides; ++side) {
            float a0 = 2.0f * kPi * static_cast<float>(side) / kSides + kPi / kSides;
            float a1 = 2.0f * kPi * static_cast<float>(side + 1) / kSides + kPi / kSides;
            float mid = 0.5f * (a0 + a1);
            glm::vec3 d0(std::cos(a0), 0.0f, std::sin(a0)), d1(std::cos(a1), 0.0f, std::sin(a1));
            glm::vec3 dm(std::cos(mid), 0.0f, std::sin(mid));
            glm::vec3 up(0.0f, 1.0f, 0.0f);
            glm::vec3 outward = dm * outward2.x + up * outward2.y;
            glm::vec3 pa0 = d0 * a.r + up * a.y, pa1 = d1 * a.r + up * a.y;
            glm::vec3 pb0 = d0 * b.r + up * b.y, pb1 = d1 * b.r + up * b.y;

            // Corners counter-clockwise round the facet; a point on the axis collapses to one.
            std::vector<glm::vec3> pts;
            std::vector<float> along; // 0 on the profile point a, 1 on b
            pts.push_back(pa0);
            along.push_back(0.0f);
            if (a.r > 0.0f) {
                pts.push_back(pa1);
                along.push_back(0.0f);
            }
            if (b.r > 0.0f) {
                pts.push_back(pb1);
                along.push_back(1.0f);
            }
            pts.push_back(pb0);
            along.push_back(1.0f);
            std::vector<glm::vec2> uvs;
            if (a.surface == pedestal::Disc) {
                for (const glm::vec3& p : pts) {
                    uvs.push_back(discUv(p));
                }
            } else {
                // s across the facet, measured from its middle against the wider end, so a
                // tapered facet keeps its texture's proportions; t along the profile.
                float wide = 2.0f * std::fmax(a.r, b.r) * std::sin(kPi / kSides);
                glm::vec3 across = glm::normalize(pa1 - pa0); // at right angles to the facet's middle
                for (size_t i = 0; i < pts.size(); ++i) {
                    float s = 0.5f + glm::dot(pts[i], across) / wide;
                    uvs.push_back(regionUv(a.surface, s, along[i]));
                }
            }
            addFace(mesh, pts, uvs, outward);
        }
    }
}

void addFins(CMesh& mesh) {
    const int n = sizeof(kFin) / sizeof(kFin[0]);
    for (int f = 0; f < 4; ++f) {
        float angle = kPi * 0.25f + kPi * 0.5f * static_cast<float>(f);
        glm::vec3 d(std::cos(angle), 0.0f, std::sin(angle));
        glm::vec3 e(-std::sin(angle), 0.0f, std::cos(angle));
        glm::vec3 up(0.0f, 1.0f, 0.0f);
        auto at = [&](const glm::vec2& q, float side) { return d * q.x + up * q.y + e * (side * kFinHalfThickness); };
        auto finUv = [](const glm::vec2& q) {
            return regionUv(pedestal::Fin, (q.x - pedestal::kFinR0) / (pedestal::kFinR1 - pedestal::kFinR0),
                            (q.y - pedestal::kFinY0) / (pedestal::kFinY1 - pedestal::kFinY0));
        };
        for (float side : {1.0f, -1.0f}) {
            std::vector<glm::vec3> pts;
            std::vector<glm::vec2> uvs;
            for (int i = 0; i < n; ++i) {
                pts.push_back(at(kFin[i], side));
                uvs.push_back(finUv(kFin[i]));
            }
            addFace(mesh, pts, uvs, e * side);
        }
        for (int i = 0; i < n; ++i) {
            const glm::vec2& q0 = kFin[i];
            const glm::vec2& q1 = kFin[(i + 1) % n];
            glm::vec2 o(q1.y - q0.y, -(q1.x - q0.x));
            std::vector<glm::vec3> pts = {at(q0, -1.0f), at(q1, -1.0f), at(q1, 1.0f), at(q0, 1.0f)};
            std::vector<glm::vec2> uvs = {regionUv(pedestal::Bevel, 0.0f, 0.0f), regionUv(pedestal::Bevel, 1.0f, 0.0f),
                                          regionUv(pedestal::Bevel, 1.0f, 1.0f), regionUv(pedestal::Bevel, 0.0f, 1.0f)};
            addFace(mesh, pts, uvs, d * o.x + up * o.y);
        }
    }
}

} // namespace

CMesh makePedestalMesh() {
    CMesh mesh;
    addTurnedProfile(mesh);
    addFins(mesh);
    return mesh;
}
