// The maker's logo ("HELMARA", chrome over a blue glow with a light bar beneath) and the title
// ("TORVIK", a sunset gradient with a magenta glow, a light bar and a faded reflection). Both are
// shaded from the lettering's exact distances, so edges are antialiased analytically; the
// background stays transparent.
#include "tools/datagen/Generators.h"
#include "tools/datagen/Lettering.h"
#include "tools/datagen/Shade.h"

#include <cmath>

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;
using shade::fill;
using shade::mix;
using shade::saturate;
using shade::smoothstep;

// Places a word on an image: pixel (x right, y down) to lettering units (y up from the baseline).
struct Placement {
    const CLettering& word;
    float scale;    // pixels per unit
    float left;     // pixel x of the word's start
    float baseline; // pixel y of the baseline

    vec2 units(float px, float py) const { return vec2((px - left) / scale, (baseline - py) / scale); }
    // Signed distance in pixels.
    float distance(float px, float py) const { return word.distance(units(px, py)) * scale; }
    // Outward direction of the outline (y up).
    vec2 outward(float px, float py) const {
        float dx = distance(px + 0.5f, py) - distance(px - 0.5f, py);
        float dy = distance(px, py - 0.5f) - distance(px, py + 0.5f);
        float len = std::sqrt(dx * dx + dy * dy);
        return len > 1e-6f ? vec2(dx, dy) / len : vec2(0.0f);
    }
};

// Light on the chamfered rim: edges facing up-left brighten, edges facing down-right darken.
float bevelLight(const Placement& at, float px, float py, float d, float width) {
    float rim = saturate(1.0f + d / width);
    vec2 n = at.outward(px, py);
    return rim * glm::dot(n, glm::normalize(vec2(-1.0f, 1.2f)));
}

vec3 gradient(const vec3* stops, const float* at, int count, float t) {
    if (t <= at[0]) {
        return stops[0];
    }
    for (int i = 1; i < count; ++i) {
        if (t <= at[i]) {
            return mix(stops[i - 1], stops[i], (t - at[i - 1]) / (at[i] - at[i - 1]));
        }
    }
    return stops[count - 1];
}

// Chrome: a pale sky above a sharp horizon, a dark ground rising to violet and a bright floor.
vec3 chrome(float t) {
    static const vec3 stops[] = {{0.92f, 0.78f, 1.0f},  {0.5f, 0.38f, 0.92f},  {0.1f, 0.1f, 0.32f},
                                 {0.02f, 0.04f, 0.16f}, {0.45f, 0.62f, 0.95f}, {0.72f, 0.86f, 1.0f},
                                 {0.97f, 0.99f, 1.0f}};
    static const float at[] = {0.0f, 0.16f, 0.44f, 0.5f, 0.505f, 0.7f, 1.0f};
    return gradient(stops, at, 7, t);
}

// Sunset: warm white at the top through orange and rose to magenta at the baseline.
vec3 sunset(float t) {
    static const vec3 stops[] = {
        {0.82f, 0.12f, 0.62f}, {1.0f, 0.28f, 0.45f}, {1.0f, 0.58f, 0.28f}, {1.0f, 0.96f, 0.72f}};
    static const float at[] = {0.0f, 0.35f, 0.65f, 1.0f};
    return gradient(stops, at, 4, t);
}

// A horizontal bar of light: core and halo, fading out towards both ends.
vec4 lightBar(float px, float py, float y, float x0, float x1, vec3 core, vec3 halo, float haloRadius) {
    float along = saturate((px - x0) / (x1 - x0));
    float fade = smoothstep(0.0f, 0.35f, along) * smoothstep(1.0f, 0.65f, along);
    float d = std::fabs(py - y);
    vec4 glowLayer(halo, 0.7f * shade::glow(d - 1.0f, haloRadius) * fade);
    vec4 coreLayer(core, fill(d - 1.2f) * fade);
    return CImage::over(coreLayer, glowLayer);
}

} // namespace

CImage makeLogo() {
    CLettering word("HELMARA", 14.0f, 0.2f);
    CImage image(640, 200);
    float scale = 552.0f / word.width();
    Placement at{word, scale, 0.5f * (640.0f - word.width() * scale), 126.0f};
    image.shade(2, [&](float px, float py) {
        float d = at.distance(px, py);
        vec4 out(0.0f);
        if (d > 40.0f) {
            return CImage::over(
                lightBar(px, py, 154.0f, 44.0f, 596.0f, vec3(0.85f, 0.97f, 1.0f), vec3(0.2f, 0.55f, 1.0f), 5.0f), out);
        }
        out = vec4(0.16f, 0.42f, 1.0f, 0.6f * shade::glow(d - 3.0f, 10.0f));
        float shadow = at.distance(px - 5.0f, py - 6.0f);
        out = CImage::over(vec4(0.0f, 0.01f, 0.05f, 0.75f * fill(shadow - 2.0f, 6.0f)), out);
        out = CImage::over(
            lightBar(px, py, 154.0f, 44.0f, 596.0f, vec3(0.85f, 0.97f, 1.0f), vec3(0.2f, 0.55f, 1.0f), 5.0f), out);
        out = CImage::over(vec4(0.02f, 0.03f, 0.1f, fill(d - 3.0f)), out);
        if (d < 1.0f) {
            float t = at.units(px, py).y / 100.0f;
            vec3 c = chrome(t);
            float light = bevelLight(at, px, py, d, 4.0f);
            c = c * (1.0f + 0.55f * light) + vec3(0.35f) * std::fmax(light, 0.0f);
            out = CImage::over(vec4(glm::clamp(c, 0.0f, 1.0f), fill(d)), out);
        }
        return out;
    });
    return image;
}

CImage makeTitle() {
    CLettering word("TORVIK", 16.0f, 0.2f);
    CImage image(1024, 512);
    float scale = 868.0f / word.width();
    float baseline = 318.0f;
    Placement at{word, scale, 0.5f * (1024.0f - word.width() * scale), baseline};
    const float mirror = baseline + 14.0f; // the reflection's axis, below the light bar
    image.shade(2, [&](float px, float py) {
        float d = at.distance(px, py);
        vec4 out(0.0f);
        // Reflection: the letters mirrored below the bar, in broken lines, fading downwards.
        if (py > mirror) {
            float my = 2.0f * mirror - py;
            float rd = at.distance(px, my);
            float fade = 0.4f * smoothstep(mirror + 110.0f, mirror, py);
            float lines = std::fmod(py, 4.0f) < 2.5f ? 1.0f : 0.35f;
            vec3 c = sunset(at.units(px, my).y / 100.0f) * 0.8f;
            out = vec4(c, fill(rd) * fade * lines);
        }
        if (d < 60.0f) {
            out = CImage::over(vec4(0.95f, 0.25f, 0.7f, 0.55f * shade::glow(d - 3.0f, 16.0f)), out);
            float shadow = at.distance(px - 7.0f, py - 8.0f);
            out = CImage::over(vec4(0.04f, 0.0f, 0.06f, 0.7f * fill(shadow - 3.0f, 8.0f)), out);
        }
        out = CImage::over(
            lightBar(px, py, baseline + 8.0f, 0.0f, 1024.0f, vec3(1.0f, 0.92f, 0.97f), vec3(1.0f, 0.3f, 0.7f), 7.0f),
            out);
        if (d < 4.0f) {
            out = CImage::over(vec4(0.08f, 0.01f, 0.1f, fill(d - 4.0f)), out);
        }
        if (d < 1.0f) {
            float t = at.units(px, py).y / 100.0f;
            vec3 c = sunset(t);
            // Sunset bands: dark cuts across the lower half, widening towards the baseline.
            for (int k = 0; k < 5; ++k) {
                float y = baseline - (0.46f - 0.1f * static_cast<float>(k)) * 100.0f * scale;
                float half = 1.0f + 0.8f * static_cast<float>(k);
                c = mix(c, vec3(0.12f, 0.02f, 0.16f), fill(std::fabs(py - y) - half));
            }
            float light = bevelLight(at, px, py, d, 5.0f);
            c = c * (1.0f + 0.45f * light) + vec3(0.3f) * std::fmax(light, 0.0f);
            out = CImage::over(vec4(glm::clamp(c, 0.0f, 1.0f), fill(d)), out);
        }
        return out;
    });
    return image;
}
