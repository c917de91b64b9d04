// The compass parts' quads in a dynaset (map markers, agent dots): the vertex they share and the
// index list of two triangles a quad.
#pragma once

#include <cstdint>

#include "engine/gr/grdynamic.h"
#include "engine/gr/grfvf.h"

const uint32_t COMPASS_QUAD_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);

// Corners in the order top left, top right, bottom left, bottom right.
struct CompassQuadVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(CompassQuadVertex) == 24, "a quad vertex is 24 bytes");

// Sets the dynaset's indices to `quads` quads of four vertices each; the caller keeps them below
// 16,384 quads, the most 16-bit indices reach.
void CompassQuadSetIndices(HGrDynaset dynaset, uint32_t quads);
