// Small 2-D shading helpers shared by the texture generators: distances to shapes (negative
// inside), soft glows and colour mixing. Pixel units throughout.
#pragma once

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cmath>

namespace shade {

inline float saturate(float v) {
    return glm::clamp(v, 0.0f, 1.0f);
}

inline float smoothstep(float e0, float e1, float x) {
    float t = saturate((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// Coverage of a shape at signed distance d, antialiased over about one pixel.
inline float fill(float d, float aa = 1.0f) {
    return saturate(0.5f - d / aa);
}

inline float box(glm::vec2 p, glm::vec2 centre, glm::vec2 half) {
    glm::vec2 q = glm::abs(p - centre) - half;
    return glm::length(glm::max(q, glm::vec2(0.0f))) + std::fmin(std::fmax(q.x, q.y), 0.0f);
}

inline float roundBox(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float radius) {
    return box(p, centre, half - glm::vec2(radius)) - radius;
}

inline float circle(glm::vec2 p, glm::vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

// Distance to the segment a-b (zero width).
inline float segment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    glm::vec2 pa = p - a, ba = b - a;
    float h = saturate(glm::dot(pa, ba) / glm::dot(ba, ba));
    return glm::length(pa - ba * h);
}

// Soft falloff of a glow around a shape: 1 on it, exp(-(d / radius)^2) outside.
inline float glow(float d, float radius) {
    float x = std::fmax(d, 0.0f) / radius;
    return std::exp(-x * x);
}

inline glm::vec3 mix(const glm::vec3& a, const glm::vec3& b, float t) {
    return a + (b - a) * t;
}

} // namespace shade
