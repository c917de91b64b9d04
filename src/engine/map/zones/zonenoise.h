// The value noise that patterns 1 to 3 of the ground cover thin their props by: a 16 x 16 lattice
// of values in [0, 1), interpolated and repeating every 16 lattice steps.
#pragma once

#include <cstdint>

const uint32_t ZONE_NOISE_SIDE = 16;

// Lattice value (x & 15, y & 15).
float ZoneNoiseLattice(int32_t x, int32_t y);
// The noise at (x, y) scaled by `frequency`, bilinear between the four lattice values around it.
float ZoneNoise(int32_t x, int32_t y, float frequency);
