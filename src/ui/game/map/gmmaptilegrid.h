// A picture cut into tiles laid over a rectangle of model space: one quad per tile, row by row
// from the top left. The world map view lays its parchment and satellite tiles with it, the map
// window its mission image.
#pragma once

#include <cstdint>

#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtransform.h"

// A model of `tilesX` x `tilesY` parts over `rect` (x0, y0 lower left, y growing upward), tile r * tilesX
// + c drawn with `materials[r * tilesX + c]`. Tiles are `texelsX` x `texelsY` texels; with `overlap`
// neighbouring tiles share their edge row and column of texels. Texture coordinates stay half a
// texel inside every edge.
HGrModel GmMapTileGridModelCreate(const GrRect& rect, uint32_t tilesX, uint32_t tilesY, uint32_t texelsX,
                                  uint32_t texelsY, bool overlap, const HGrMaterial* materials);
