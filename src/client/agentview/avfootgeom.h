// The geometry of one footprint: a textured quad laid on the ground and cut along the terrain's
// tile edges and tile diagonals, so that every piece lies flat on one terrain triangle. The
// footprint module builds every footprint with it; it keeps no state beyond reused scratch.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"

struct FootVertex {
    float x, y, z;
    float u, v;
};

// The ground height (z, growing downward) at (x, y) where a footprint vertex is set.
typedef float (*FootGroundFn)(float x, float y, void* context);

// What FootprintBuild produced: vertices, triangles indexing them (plus the base index), and the
// side and back vectors of the quad as drawn (mirrored for odd kinds).
struct FootBuild {
    TArray<FootVertex> vertices;
    TArray<uint16_t> indices;
    Vec3 side;
    Vec3 back;
};

// Builds the footprint of kind `kind` (0..3; odd kinds mirror) of a character of scale `size`
// at `p`, facing `forward` laid on the ground of normal `normal`, with texture row `row` (0 or
// 1); indices start at `base`. The ground puts every corner and cut on the surface. `out` is
// emptied first.
void FootprintBuild(const Vec3& p, const Vec3& forward, const Vec3& normal, float size, uint32_t kind, uint32_t row,
                    uint32_t base, FootGroundFn ground, void* context, FootBuild* out);
