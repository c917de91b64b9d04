// The tile atlas: every tile texture's high tile packed once into one DXT3 texture, with a blank
// slot of transparent grey; high-detail chunks sample up to three layers of it per tile.
#pragma once

#include "engine/gr/grtexture.h"
#include "engine/map/terrain/terraintiles.h"

#include <cstdint>

struct TileAtlas {
    HGrTexture atlas;
    float slotU, slotV;          // the next free slot's texture coordinate
    uint32_t m_advTilePos[2];    // the next free slot
    float blankU0, blankV0;
    uint32_t m_tileDims[2];      // columns, rows
    float stepU, stepV;          // slot size
    float texelU, texelV;
    float blankU, blankV;        // centre of the blank slot
    float pieceU, pieceV;        // extent of a layer on a tile
    float quadOffset[4][2];      // where quadrant q of a slot starts, 8.5 texels inside it
};

// Sets the atlas up for `count` tile textures (at most 63) and fills its blank slot.
void TileAtlasInit(TileAtlas* atlas, uint32_t count);
// Copies the entry's high tile into the next slot, once; the entry keeps only its slot.
void TileAtlasAdd(TileAtlas* atlas, TerrainTexTile* entry);
void TileAtlasFree(TileAtlas* atlas);

// A layer of a tile: tile id (low 16 bits), quadrant (bits 16 and 17), bit 31 turned by 180 degrees.
const uint32_t TILE_LAYER_EMPTY = 0xFFFF0000;
const uint32_t TILE_LAYER_ROTATED = 0x80000000;

// The coordinates of the four corners (top left, top right, bottom left, bottom right) of a layer.
void TileAtlasLayerCoords(const TileAtlas* atlas, const TerrainTexTile* tile, uint32_t layer, float uv[4][2]);
