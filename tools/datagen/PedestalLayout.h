// Shared layout of the pedestal mesh and its texture atlas: which part of the 512 x 512 atlas each
// kind of surface uses. Texture coordinates follow the OBJ convention: v = 0 is the image's
// bottom row.
#pragma once

namespace pedestal {

enum Surface { Disc, Plinth, Step, Column, Collar, Bevel, Fin, SurfaceCount };

struct Region {
    float u0, v0, u1, v1;
};

constexpr int kAtlasSize = 512;

// Region of each surface, indexed by Surface.
constexpr Region kRegions[SurfaceCount] = {
    {0.0f, 0.5f, 0.5f, 1.0f},    // Disc: every horizontal face, mapped from above
    {0.0f, 0.375f, 0.5f, 0.5f},  // Plinth: the base's sides
    {0.5f, 0.375f, 1.0f, 0.5f},  // Step: the second step's sides
    {0.5f, 0.5f, 0.75f, 1.0f},   // Column: one tapered facet of the column
    {0.0f, 0.25f, 0.5f, 0.375f}, // Collar: the ring under the top
    {0.5f, 0.25f, 1.0f, 0.375f}, // Bevel: every chamfer and every fin edge
    {0.75f, 0.5f, 1.0f, 1.0f},   // Fin: both sides of a fin
};

// The disc region maps this model radius to its edge.
constexpr float kDiscRadius = 6.2f;
// The column's facet narrows to this share of its bottom width at the top.
constexpr float kColumnTaper = 2.4f / 3.0f;
// Fin sides are mapped from this box in the fin's (radius, height) plane.
constexpr float kFinR0 = 2.05f, kFinR1 = 4.25f, kFinY0 = 2.9f, kFinY1 = 8.7f;

} // namespace pedestal
