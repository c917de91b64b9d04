// Blit textures of composite models: the empty textures into which a composite paints its parts,
// and the blits that copy a component's texture into the rectangles of a blit texture that belong
// to its component, profession and sex. Sizes and rectangles are given at full resolution and
// halved at half resolution (1).
#pragma once

#include <cstdint>

#include "engine/const/constchar.h"
#include "engine/gr/grtexture.h"

const uint32_t COMPOSITE_RESOLUTIONS = 2;
// What a full-resolution size is divided by at each resolution.
const uint32_t COMPOSITE_RESOLUTION_DIVISOR[COMPOSITE_RESOLUTIONS] = {1, 2};
// The blit textures of a composite.
const uint32_t COMPOSITE_BLIT_SKIN = 0;
const uint32_t COMPOSITE_BLIT_ARMOUR = 1;

// An empty blit texture `blitId` (0 skin, 1 armour and hair, 2 tabard) at `resolution`.
HGrTexture CompositeCreateBlitTexture(uint32_t blitId, uint32_t resolution, uint32_t textureFlags);

// The bounding box of `count` rectangles, starting from (width, height, 0, 0) of `dims`: the
// smallest corner values and the largest far ones.
ConstCompositeRect CompositeBoundingBox(const ConstCompositeRect* rects, uint32_t count, ConstCompositeDims dims);

// Whether the image library serves a blit into `destFormat` under `bltFlags` from a source of any
// format: every format converts into ARGB 8888, so a blit the library serves from ARGB 8888 is
// one every source can take. A blit it refuses is logged once per format and flags; the caller
// leaves it out and the destination stays as it was.
bool CompositeBltServed(uint32_t destFormat, uint32_t bltFlags);

// Copies component texture `texture` into the rectangles of `component` in `blitTexture`, the
// blit texture `blitId` of a model of `profession` and `sex`: the texture covers the bounding box
// of the rectangles, its texel (u, v) going to the box's corner + (u, v). Nothing is copied when
// the blit texture's format cannot take `bltFlags`.
void CompositeBlitRects(HGrTexture blitTexture, HGrTexture texture, uint32_t profession, uint32_t sex,
                        uint32_t blitId, uint32_t component, uint32_t resolution, uint32_t bltFlags);
