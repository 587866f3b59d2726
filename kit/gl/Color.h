// Colours as the demo's calls name them: `Color` (red, green, blue) and `ColorA` (with alpha), floats
// from 0 to 1. Plain values: no colour spaces, no clamping, no conversions beyond glm vectors.
#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kit {

class Color {
public:
    float r = 0.0f, g = 0.0f, b = 0.0f;

    // Black.
    Color() = default;
    Color(float red, float green, float blue) : r(red), g(green), b(blue) {}

    operator glm::vec3() const { return {r, g, b}; }
};

class ColorA {
public:
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;

    // Opaque black.
    ColorA() = default;
    // Alpha defaults to 1 (opaque).
    ColorA(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}
    ColorA(const Color& c, float alpha = 1.0f) : r(c.r), g(c.g), b(c.b), a(alpha) {}
    explicit ColorA(const glm::vec4& v) : r(v.r), g(v.g), b(v.b), a(v.a) {}

    operator glm::vec4() const { return {r, g, b, a}; }
};

} // namespace kit
