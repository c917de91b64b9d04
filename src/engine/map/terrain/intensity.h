// Per-vertex light intensities baked from the height field and the sun direction: a slope that
// faces the sun is bright, one that faces away is dark.
#pragma once

#include "base/rtl/math.h"

#include <cstdint>

// The intensity (0..255) of a vertex of height hc whose neighbours above, left, right and below
// have the heights hu, hl, hr, hd; lightDir.y must be 0.
uint32_t VertexIntensity(float hc, float hu, float hl, float hr, float hd, const Vec3& lightDir);

// Writes the intensities of the dims[0] x dims[1] vertices whose heights `heights` holds chunk by
// chunk (32 rows of 32 floats each) to `out` in the same order. Neighbours outside the array
// count as the vertex's own height.
void TerrainBakeIntensities(const uint32_t dims[2], const Vec3& lightDir, const uint8_t* heights, uint8_t* out);
