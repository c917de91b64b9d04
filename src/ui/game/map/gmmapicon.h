// The map markers' icons on the map windows and the compass: each icon lives in a cell of 32 x 32
// texels of a page texture, in the colour its marker names.
#pragma once

#include <cstdint>

#include "engine/gr/grtexture.h"

const uint32_t GM_MAP_ICON_CELL = 32;
const uint32_t GM_MAP_ICON_TEXTURE_FLAGS = 0x70;

// Starts loading the icon of archive file `fileId`; null for an id that names no file.
HGrTexture GmMapIconLoad(uint32_t fileId);
// Copies the loaded `icon`, recoloured by colour id `colorId` (0: as drawn), into the cell whose
// upper left corner is `cell` of `page`. An icon larger than a cell is cut to it rather than drawn
// over its neighbours.
void GmMapIconCopy(HGrTexture page, const Coord2u& cell, HGrTexture icon, uint32_t colorId);
