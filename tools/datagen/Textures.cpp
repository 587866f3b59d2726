// The small textures: the rainbow on the emblem, the three sprites and the hexagon pattern.
// Sprites fade to zero alpha well inside their square, so no edge ever shows when they are
// drawn as point sprites with additive blending.
#include "tools/datagen/Generators.h"
#include "tools/datagen/Noise.h"
#include "tools/datagen/Shade.h"

#include <cmath>

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;
using shade::mix;
using shade::saturate;
using shade::smoothstep;

constexpr float kTwoPi = 6.2831853071795864f;

// Cosine rainbow, periodic in t with period 1.
vec3 spectrum(float t) {
    return vec3(0.5f + 0.5f * std::cos(kTwoPi * t), 0.5f + 0.5f * std::cos(kTwoPi * (t - 1.0f / 3.0f)),
                0.5f + 0.5f * std::cos(kTwoPi * (t - 2.0f / 3.0f)));
}

// Sprite coordinates: -1 to 1 across the square, y up.
vec2 spriteCoord(float px, float py, float size) {
    return vec2(px / size * 2.0f - 1.0f, 1.0f - py / size * 2.0f);
}

float edgeFade(float r) {
    return 1.0f - smoothstep(0.82f, 0.98f, r);
}

vec4 glowPixel(float intensity, vec3 tint, float whiteFrom) {
    float a = saturate(intensity);
    vec3 c = mix(tint, vec3(1.0f), saturate((intensity - whiteFrom) * 1.5f));
    return vec4(c, a);
}

} // namespace

CImage makeRainbowTexture() {
    const int w = 512, h = 128;
    CImage image(w, h);
    image.shade(2, [&](float px, float py) {
        float u = px / w, v = 1.0f - py / h;
        // Four bands from pole to pole: light lines on both poles, the equator and halfway between.
        float band = 4.0f * v - std::floor(4.0f * v);
        float ridge = std::fmin(band, 1.0f - band);
        float hue = u + 0.05f * std::sin(kTwoPi * band);
        vec3 c = spectrum(hue);
        c = c * (0.35f + 0.65f * (0.5f + 0.5f * std::cos(kTwoPi * band)));
        c = mix(c, vec3(1.0f), 0.65f * shade::glow(ridge, 0.03f));
        c = mix(c, vec3(0.0f), 0.35f * shade::glow(std::fabs(ridge - 0.5f), 0.04f));
        return vec4(c, 1.0f);
    });
    return image;
}

CImage makeSparkleSprite() {
    CImage image(64, 64);
    image.shade(4, [](float px, float py) {
        vec2 q = spriteCoord(px, py, 64.0f);
        float r = glm::length(q);
        vec2 d(0.70710678f * (q.x + q.y), 0.70710678f * (q.y - q.x));
        float cross = std::exp(-(q.y * q.y) / 0.0012f) * std::pow(saturate(1.0f - std::fabs(q.x)), 2.5f) +
                      std::exp(-(q.x * q.x) / 0.0012f) * std::pow(saturate(1.0f - std::fabs(q.y)), 2.5f);
        float diagonal = std::exp(-(d.y * d.y) / 0.0008f) * std::pow(saturate(1.0f - 1.8f * std::fabs(d.x)), 2.5f) +
                         std::exp(-(d.x * d.x) / 0.0008f) * std::pow(saturate(1.0f - 1.8f * std::fabs(d.y)), 2.5f);
        float intensity =
            std::exp(-r * r / 0.012f) + 0.45f * std::exp(-r * r / 0.12f) + 0.9f * cross + 0.45f * diagonal;
        return glowPixel(intensity * edgeFade(r), vec3(0.45f, 0.7f, 1.0f), 0.7f);
    });
    return image;
}

CImage makeHaloSprite() {
    CImage image(64, 64);
    image.shade(4, [](float px, float py) {
        vec2 q = spriteCoord(px, py, 64.0f);
        float r = glm::length(q);
        // A rounded hexagon, like the bokeh of a six-bladed iris.
        float hex = 0.0f;
        for (int k = 0; k < 3; ++k) {
            float a = kTwoPi * static_cast<float>(k) / 6.0f;
            hex = std::fmax(hex, std::fabs(q.x * std::cos(a) + q.y * std::sin(a)));
        }
        float shape = mix(vec3(r), vec3(hex / 0.8660254f), 0.6f).x;
        float ring = std::exp(-std::pow((shape - 0.6f) / 0.075f, 2.0f));
        float intensity = 0.95f * ring + 0.22f * smoothstep(0.64f, 0.3f, shape) + 0.6f * std::exp(-r * r / 0.01f);
        return glowPixel(intensity * edgeFade(r), vec3(0.72f, 0.45f, 1.0f), 0.85f);
    });
    return image;
}

CImage makeGlowSprite() {
    CImage image(64, 64);
    image.shade(4, [](float px, float py) {
        vec2 q = spriteCoord(px, py, 64.0f);
        float r = glm::length(q);
        float intensity = 0.75f * std::exp(-r * r / 0.16f) + 0.6f * std::exp(-r * r / 0.02f);
        return vec4(1.0f, 1.0f, 1.0f, saturate(intensity) * edgeFade(r));
    });
    return image;
}

CImage makeHexTexture() {
    // Pointy-top hexagons of circumradius 1, eight across and ten down, squeezed a little so the
    // pattern tiles a square.
    const int size = 256;
    const float sqrt3 = 1.7320508f;
    const float spanX = 8.0f * sqrt3, spanY = 15.0f;
    CImage image(size, size);
    image.shade(3, [&](float px, float py) {
        vec2 p(px / size * spanX, py / size * spanY);
        // Nearest centre of the two rectangular lattices that make up the hexagonal one.
        vec2 a(sqrt3 * std::floor(p.x / sqrt3 + 0.5f), 3.0f * std::floor(p.y / 3.0f + 0.5f));
        vec2 b(sqrt3 * (std::floor(p.x / sqrt3) + 0.5f), 3.0f * std::floor(p.y / 3.0f) + 1.5f);
        vec2 centre = glm::length(p - a) < glm::length(p - b) ? a : b;
        vec2 q = glm::abs(p - centre);
        float edge = 0.8660254f - std::fmax(q.x, 0.5f * q.x + 0.8660254f * q.y); // to the cell's border
        int col = static_cast<int>(std::lround(centre.x / (0.5f * sqrt3)));
        int row = static_cast<int>(std::lround(centre.y / 1.5f));
        col = ((col % 16) + 16) % 16;
        row = ((row % 10) + 10) % 10;
        float pick = noise::hash(col, row, 77u);
        vec3 c = vec3(0.02f, 0.04f, 0.09f) + vec3(0.03f, 0.05f, 0.08f) * pick;
        if (pick > 0.8f) {
            c = mix(c, vec3(0.1f, 0.45f, 0.8f), 0.5f * smoothstep(0.0f, 0.7f, edge));
        }
        c = mix(c, vec3(0.8f, 0.97f, 1.0f), saturate(1.0f - edge / 0.05f));
        c = c + vec3(0.15f, 0.6f, 1.0f) * 0.6f * shade::glow(edge, 0.12f);
        return vec4(glm::clamp(c, 0.0f, 1.0f), 1.0f);
    });
    return image;
}
