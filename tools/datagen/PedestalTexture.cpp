// The pedestal's colour atlas: gunmetal panels with grooves, rivets and chamfer highlights, and
// cyan lines and lamps that read as glowing under the hall's blue light. Each region is drawn in
// its own pixel frame (x right, y up from the region's bottom), knowing how the mesh maps onto it
// (PedestalLayout.h); the atlas is opaque.
#include "tools/datagen/Generators.h"
#include "tools/datagen/Noise.h"
#include "tools/datagen/PedestalLayout.h"
#include "tools/datagen/Shade.h"

#include <cmath>

namespace {

using glm::vec2;
using glm::vec3;
using shade::fill;
using shade::mix;

const vec3 kCyan(0.25f, 0.85f, 1.0f);
const vec3 kCyanCore(0.85f, 1.0f, 1.0f);
const vec3 kGroove(0.12f, 0.13f, 0.16f);

// Brushed gunmetal: broad blotches and fine streaks along `brush` (x or y).
vec3 metal(vec2 atlas, float level, bool brushAlongX) {
    float blotch = noise::fbm(atlas.x / 40.0f, atlas.y / 40.0f, 11u, 4);
    float streak = brushAlongX ? noise::value(atlas.x / 30.0f, atlas.y / 1.5f, 12u)
                               : noise::value(atlas.x / 1.5f, atlas.y / 30.0f, 12u);
    float grit = noise::hash(static_cast<int>(atlas.x * 2.0f), static_cast<int>(atlas.y * 2.0f), 13u);
    float v = level * (0.86f + 0.22f * blotch) + 0.05f * (streak - 0.5f) + 0.025f * (grit - 0.5f);
    return vec3(v * 0.96f, v * 0.99f, v * 1.05f);
}

// Glowing line: bright core of `core` pixels and a soft halo, added to c.
vec3 addGlow(vec3 c, float d, float core, float halo) {
    c = mix(c, kCyanCore, fill(d - core * 0.5f));
    return c + kCyan * (0.9f * shade::glow(d - core * 0.5f, halo));
}

// A recessed panel: groove on the outline, lit edge on its upper left, slightly darker plate.
vec3 panel(vec3 c, float d) {
    if (d < 0.0f) {
        c *= 0.9f;
    }
    if (d < -1.0f && d > -2.5f) {
        c = mix(c, c * 1.25f, 0.8f);
    }
    return mix(c, kGroove, fill(std::fabs(d) - 1.2f));
}

vec3 rivet(vec3 c, vec2 p, vec2 at, float radius) {
    float d = shade::circle(p, at, radius);
    if (d < 0.5f) {
        vec2 q = (p - at) / radius;
        float lit = shade::saturate(0.6f - 0.5f * (q.x - q.y));
        c = mix(c, vec3(0.35f + 0.6f * lit), fill(d));
    }
    return mix(c, kGroove, 0.6f * fill(std::fabs(d) - 0.4f));
}

vec3 chamferEdges(vec3 c, float edgeDistance) {
    if (edgeDistance < 3.0f) {
        c = mix(c, c * 1.35f + vec3(0.05f), 0.8f);
    }
    return mix(c, kGroove, fill(edgeDistance - 0.8f));
}

vec3 column(vec2 p, vec2 atlas, float w, float h) {
    vec3 c = metal(atlas, 0.62f, false);
    float t = p.y / h;
    float half = 0.5f * w * (1.0f - (1.0f - pedestal::kColumnTaper) * t);
    float edge = half - std::fabs(p.x - 0.5f * w);
    c = chamferEdges(c, edge);
    float inner = half - 11.0f;
    // Lower panel with glowing vents, upper panel with a light rail.
    float lower = shade::box(p, vec2(0.5f * w, 68.0f), vec2(inner, 50.0f));
    float upper = shade::box(p, vec2(0.5f * w, 187.0f), vec2(inner - 4.0f, 53.0f));
    c = panel(c, lower);
    c = panel(c, upper);
    if (lower < -3.0f) {
        for (int k = 0; k < 5; ++k) {
            float y = 34.0f + 17.0f * static_cast<float>(k);
            float slot = shade::roundBox(p, vec2(0.5f * w, y), vec2(inner - 9.0f, 3.0f), 3.0f);
            vec3 vent = mix(vec3(0.03f, 0.05f, 0.08f), kCyan, 0.25f + 0.45f * shade::glow(std::fabs(p.y - y), 1.5f));
            c = mix(c, vent, fill(slot));
            // The slot's lower lip catches the light.
            c = mix(c, c * 1.3f, fill(std::fabs(slot) - 0.6f) * (p.y < y ? 0.7f : 0.0f));
        }
    }
    float rail = shade::segment(p, vec2(0.5f * w, 150.0f), vec2(0.5f * w, 224.0f));
    c = addGlow(c, rail, 3.0f, 4.0f);
    for (float y : {146.0f, 228.0f}) {
        float lamp = shade::circle(p, vec2(0.5f * w, y), 4.0f);
        c = mix(c, kGroove, fill(lamp - 1.5f));
        c = addGlow(c, lamp + 3.0f, 3.0f, 3.0f);
    }
    for (float y : {24.0f, 112.0f, 140.0f, 234.0f}) {
        float hw = 0.5f * w * (1.0f - (1.0f - pedestal::kColumnTaper) * y / h);
        c = rivet(c, p, vec2(0.5f * w - hw + 6.0f, y), 2.6f);
        c = rivet(c, p, vec2(0.5f * w + hw - 6.0f, y), 2.6f);
    }
    return c;
}

vec3 plinth(vec2 p, vec2 atlas, float w, float h) {
    (void)h;
    vec3 c = metal(atlas, 0.5f, true);
    c = chamferEdges(c, std::fmin(p.x, w - p.x));
    // Caution band: diagonal stripes in a groove-framed strip.
    float band = shade::box(p, vec2(0.5f * w, 17.0f), vec2(0.5f * w - 10.0f, 9.0f));
    if (band < 0.0f) {
        float stripe = std::fmod(p.x + p.y + 1000.0f, 20.0f);
        c = mix(vec3(0.16f, 0.17f, 0.2f), vec3(0.8f, 0.82f, 0.85f), fill(std::fabs(stripe - 10.0f) - 5.0f));
    }
    c = mix(c, kGroove, fill(std::fabs(band) - 1.2f));
    c = addGlow(c, std::fabs(p.y - 40.0f), 2.0f, 3.0f);
    for (int k = 0; k < 8; ++k) {
        c = rivet(c, p, vec2(16.0f + 32.0f * static_cast<float>(k), 52.0f), 2.6f);
    }
    return c;
}

vec3 step(vec2 p, vec2 atlas, float w, float h) {
    (void)h;
    vec3 c = metal(atlas, 0.56f, true);
    c = chamferEdges(c, std::fmin(p.x, w - p.x));
    for (float cx : {68.0f, 188.0f}) {
        float box = shade::box(p, vec2(cx, 32.0f), vec2(52.0f, 20.0f));
        c = panel(c, box);
        if (box < -2.0f) {
            // Grille on the left, three status lamps on the right.
            float grille = std::fabs(std::fmod(p.x + 1000.0f, 6.0f) - 3.0f);
            if (p.x < cx + 14.0f) {
                c = mix(c, c * 0.45f, fill(grille - 1.2f));
            }
        }
        for (int k = 0; k < 3; ++k) {
            float lamp = shade::box(p, vec2(cx + 26.0f + 9.0f * static_cast<float>(k), 32.0f), vec2(3.0f, 6.0f));
            c = addGlow(c, lamp + 1.0f, 2.0f, 2.5f);
        }
    }
    return c;
}

vec3 collar(vec2 p, vec2 atlas, float w, float h) {
    vec3 c = metal(atlas, 0.36f, true);
    c = chamferEdges(c, std::fmin(p.x, w - p.x));
    float strip = shade::roundBox(p, vec2(0.5f * w, 0.5f * h), vec2(0.5f * w - 14.0f, 10.0f), 4.0f);
    c = mix(c, vec3(0.05f, 0.08f, 0.12f), fill(strip));
    // Light cells of 24 pixels with 4-pixel gaps.
    float cellX = std::fmod(p.x - 14.0f + 1000.0f * 28.0f, 28.0f);
    if (strip < -3.0f && cellX < 24.0f) {
        float cell = shade::box(vec2(cellX, p.y), vec2(12.0f, 0.5f * h), vec2(10.0f, 5.0f));
        c = addGlow(c, cell + 2.0f, 3.0f, 3.0f);
    }
    c = mix(c, kGroove, fill(std::fabs(strip) - 1.2f));
    return c;
}

vec3 bevel(vec2 p, vec2 atlas, float w, float h) {
    (void)w;
    vec3 c = metal(atlas, 0.8f, true);
    float edge = std::fmin(p.y, h - p.y);
    return mix(c, c * 0.6f, fill(edge - 2.0f));
}

vec3 fin(vec2 p, vec2 atlas, float w, float h) {
    // The fin's outline in this region's pixels.
    auto toRegion = [&](float r, float y) {
        return vec2((r - pedestal::kFinR0) / (pedestal::kFinR1 - pedestal::kFinR0) * w,
                    (y - pedestal::kFinY0) / (pedestal::kFinY1 - pedestal::kFinY0) * h);
    };
    vec2 a = toRegion(4.15f, 3.7f), b = toRegion(2.1f, 8.6f);
    vec2 along = glm::normalize(b - a);
    vec2 outward(along.y, -along.x);
    if (outward.x < 0.0f) {
        outward = -outward;
    }
    float fromSlope = -glm::dot(p - a, outward);
    vec3 c = metal(atlas, 0.6f, false);
    c = chamferEdges(c, std::fmin(fromSlope, std::fmin(p.y, w - p.x)));
    c = addGlow(c, std::fabs(fromSlope - 12.0f), 2.0f, 3.0f);
    for (float k : {0.3f, 0.62f}) {
        vec2 centre = a + (b - a) * k - outward * 40.0f;
        float hole = shade::circle(p, centre, 13.0f - 5.0f * k);
        c = mix(c, vec3(0.06f, 0.07f, 0.1f), fill(hole));
        c = mix(c, c * 1.4f, fill(std::fabs(hole) - 1.0f) * 0.8f);
    }
    return c;
}

vec3 disc(vec2 p, vec2 atlas, float w, float h) {
    // Model coordinates of the point seen from above, and its radius in octagons (the corner
    // radius of the octagon through it), so zones follow the faces' edges.
    float unit = 0.5f * w / pedestal::kDiscRadius;
    vec2 m((p.x - 0.5f * w) / unit, -(p.y - 0.5f * h) / unit);
    float apothem = 0.0f;
    for (int k = 0; k < 8; ++k) {
        float a = 0.78539816f * static_cast<float>(k);
        apothem = std::fmax(apothem, m.x * std::cos(a) - m.y * std::sin(a));
    }
    float oct = apothem / 0.92387953f;
    float radius = glm::length(m);
    vec3 c;
    if (oct < 2.0f) {
        // The emitter: dark glass with glowing rings and spokes.
        c = mix(vec3(0.1f, 0.22f, 0.32f), vec3(0.03f, 0.06f, 0.1f), shade::saturate(radius / 1.9f));
        for (float ring : {0.45f, 1.05f, 1.65f}) {
            c = addGlow(c, std::fabs(radius - ring) * unit, 1.5f, 2.5f);
        }
        float angle = std::atan2(m.y, m.x);
        float spoke = std::fabs(std::remainder(angle, 0.78539816f)) * radius * unit;
        if (radius > 0.45f && radius < 1.65f) {
            c = c + kCyan * 0.35f * shade::glow(spoke, 1.2f);
        }
        c = c + kCyanCore * 0.8f * shade::glow(radius * unit, 5.0f);
    } else if (oct < 2.95f) {
        c = metal(atlas, 0.62f, false);
        for (int k = 0; k < 8; ++k) {
            float a = 0.39269908f + 0.78539816f * static_cast<float>(k);
            c = rivet(c, m * unit, vec2(std::cos(a), std::sin(a)) * 2.5f * unit, 2.4f);
        }
    } else {
        // Tread plate on the step tops: raised lozenges in a diagonal lattice.
        c = metal(atlas, 0.5f, true);
        vec2 q = p / 9.0f;
        vec2 cell = q - glm::floor(q) - vec2(0.5f);
        bool odd = (static_cast<int>(std::floor(q.x)) + static_cast<int>(std::floor(q.y))) % 2 != 0;
        vec2 dir = odd ? vec2(0.7071f, 0.7071f) : vec2(0.7071f, -0.7071f);
        float along = glm::dot(cell, dir), across = glm::dot(cell, vec2(-dir.y, dir.x));
        float lozenge = (std::fabs(along) / 0.38f + std::fabs(across) / 0.1f) - 1.0f;
        if (lozenge < 0.0f) {
            c = c * (across > 0.0f ? 1.35f : 0.8f);
        }
        if (std::fabs(oct - 5.1f) < 0.5f) {
            float dash = std::fabs(std::remainder(std::atan2(m.y, m.x), 0.2617994f)) * radius;
            float ring = std::fabs(radius * 0.98f - 5.0f) * unit;
            if (dash < 0.22f) {
                c = addGlow(c, ring, 1.5f, 2.0f);
            }
        }
    }
    // Groove where the step tops meet the walls.
    for (float edge : {2.2f, 2.9f, 3.0f, 4.3f, 4.6f, 5.6f}) {
        c = mix(c, kGroove, 0.7f * fill(std::fabs(oct - edge) * unit * 0.92f - 0.8f));
    }
    return c;
}

} // namespace

CImage makePedestalTexture() {
    const int size = pedestal::kAtlasSize;
    CImage image(size, size);
    image.shade(3, [&](float px, float py) {
        float u = px / size, v = 1.0f - py / size;
        vec2 atlas(px, py);
        for (int s = 0; s < pedestal::SurfaceCount; ++s) {
            const pedestal::Region& r = pedestal::kRegions[s];
            if (u < r.u0 || u >= r.u1 || v < r.v0 || v >= r.v1) {
                continue;
            }
            float w = (r.u1 - r.u0) * size, h = (r.v1 - r.v0) * size;
            vec2 p((u - r.u0) * size, (v - r.v0) * size);
            vec3 c;
            switch (s) {
            case pedestal::Disc:
                c = disc(p, atlas, w, h);
                break;
            case pedestal::Plinth:
                c = plinth(p, atlas, w, h);
                break;
            case pedestal::Step:
                c = step(p, atlas, w, h);
                break;
            case pedestal::Column:
                c = column(p, atlas, w, h);
                break;
            case pedestal::Collar:
                c = collar(p, atlas, w, h);
                break;
            case pedestal::Bevel:
                c = bevel(p, atlas, w, h);
                break;
            default:
                c = fin(p, atlas, w, h);
                break;
            }
            return glm::vec4(glm::clamp(c, 0.0f, 1.0f), 1.0f);
        }
        // The unused strip: plain dark metal.
        return glm::vec4(metal(atlas, 0.3f, true), 1.0f);
    });
    return image;
}
