// Lattice value noise from an integer hash: cheap, seedable and identical on every machine.
// Optionally periodic, for textures that must tile.
#pragma once

#include <cstdint>

namespace noise {

// Hash of a lattice point to [0, 1).
float hash(int x, int y, uint32_t seed);
// Smooth value noise in [0, 1); a period above 0 wraps the lattice so the noise tiles every
// `period` units in x and y.
float value(float x, float y, uint32_t seed, int period = 0);
// Sum of `octaves` value-noise layers, each at twice the frequency and half the weight, scaled
// back to [0, 1).
float fbm(float x, float y, uint32_t seed, int octaves, int period = 0);

} // namespace noise
