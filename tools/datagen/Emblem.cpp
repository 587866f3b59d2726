// The shared emblem mesh: a six-pointed star gem, its points swept into a gentle spiral from the
// lower to the upper pole. Every point of the surface sees the centre (the surface is a radial
// function of direction, and its normals all point away from the centre), so the scaled shells
// that the demo draws around it (1 % and 1/3 % larger) enclose it everywhere; a knot or a ring
// would poke through its own shell on the inner side. Positions are shared across the texture
// seam, so the mesh is closed and its normals are smooth.
#include "tools/datagen/Generators.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAround = 108; // columns round the axis: 18 per point
constexpr int kRings = 30;   // latitude steps from pole to pole
constexpr int kPoints = 6;
constexpr float kLobe = 1.0f;   // how far the points stand out of the round body
constexpr float kHeight = 0.8f; // half height of the body before normalising
constexpr float kTwist = 0.55f; // radians the points turn between the equator and a pole
constexpr float kPi = 3.14159265358979f;

// 0 between the points, 1 on a point; rounded tips.
float star(float theta) {
    float s = 0.5f + 0.5f * std::cos(kPoints * theta);
    return s * s;
}

glm::vec3 surface(float theta, float phi) {
    float c = std::cos(phi), s = std::sin(phi);
    // The points fade out towards the poles (c^2), so the poles are round, not pinched.
    float radius = c * (1.0f + kLobe * c * c * star(theta));
    float turned = theta - kTwist * s;
    return glm::vec3(radius * std::cos(turned), kHeight * s, radius * std::sin(turned));
}

} // namespace

CMesh makeEmblemMesh() {
    CMesh mesh;
    // Rings 1 .. kRings-1 of kAround positions, then the two poles.
    for (int j = 1; j < kRings; ++j) {
        float phi = -0.5f * kPi + kPi * static_cast<float>(j) / kRings;
        for (int i = 0; i < kAround; ++i) {
            mesh.addPosition(surface(2.0f * kPi * static_cast<float>(i) / kAround, phi));
        }
    }
    const int south = mesh.addPosition(surface(0.0f, -0.5f * kPi));
    const int north = mesh.addPosition(surface(0.0f, 0.5f * kPi));
    float maxRadius = 0.0f;
    for (const glm::vec3& p : mesh.positions) {
        maxRadius = std::max(maxRadius, glm::length(p));
    }
    for (glm::vec3& p : mesh.positions) {
        p /= maxRadius;
    }

    // u round the axis (one turn, seam at u = 0 / 1), v from the south pole (0) to the north (1).
    for (int j = 1; j < kRings; ++j) {
        for (int i = 0; i <= kAround; ++i) {
            mesh.addTexCoord(glm::vec2(static_cast<float>(i) / kAround, static_cast<float>(j) / kRings));
        }
    }
    const int poleTex = static_cast<int>(mesh.texCoords.size());
    for (int i = 0; i < kAround; ++i) {
        mesh.addTexCoord(glm::vec2((static_cast<float>(i) + 0.5f) / kAround, 0.0f));
    }
    for (int i = 0; i < kAround; ++i) {
        mesh.addTexCoord(glm::vec2((static_cast<float>(i) + 0.5f) / kAround, 1.0f));
    }

    // Ring r = 0 .. kRings-2 (latitude index r + 1); normals share the position indices.
    auto pos = [](int r, int i) { return r * kAround + (i % kAround); };
    auto tex = [](int r, int i) { return r * (kAround + 1) + i; };
    auto corner = [](int p, int t) { return CMesh::Corner{p, t, p}; };
    for (int i = 0; i < kAround; ++i) {
        mesh.addTriangle(corner(south, poleTex + i), corner(pos(0, i), tex(0, i)),
                         corner(pos(0, i + 1), tex(0, i + 1)));
    }
    for (int r = 0; r + 1 < kRings - 1; ++r) {
        for (int i = 0; i < kAround; ++i) {
            CMesh::Corner a = corner(pos(r, i), tex(r, i));
            CMesh::Corner b = corner(pos(r, i + 1), tex(r, i + 1));
            CMesh::Corner c = corner(pos(r + 1, i + 1), tex(r + 1, i + 1));
            CMesh::Corner d = corner(pos(r + 1, i), tex(r + 1, i));
            mesh.addTriangle(a, c, b);
            mesh.addTriangle(a, d, c);
        }
    }
    const int top = kRings - 2;
    for (int i = 0; i < kAround; ++i) {
        mesh.addTriangle(corner(north, poleTex + kAround + i), corner(pos(top, i + 1), tex(top, i + 1)),
                         corner(pos(top, i), tex(top, i)));
    }

    std::vector<glm::vec3> sum(mesh.positions.size(), glm::vec3(0.0f));
    for (size_t k = 0; k < mesh.corners.size(); k += 3) {
        const glm::vec3& p0 = mesh.positions[mesh.corners[k].position];
        const glm::vec3& p1 = mesh.positions[mesh.corners[k + 1].position];
        const glm::vec3& p2 = mesh.positions[mesh.corners[k + 2].position];
        glm::vec3 n = glm::cross(p1 - p0, p2 - p0); // length = twice the area: area weighting
        for (int c = 0; c < 3; ++c) {
            sum[mesh.corners[k + c].position] += n;
        }
    }
    for (const glm::vec3& n : sum) {
        mesh.addNormal(glm::normalize(n));
    }
    return mesh;
}
