// The terrain's tile textures: one entry per tile texture file with its 256 x 256 DXT3 image (the
// high tile), the 128 x 128 low tile of blend pieces derived from it and its average colour; and
// the terrain texture file, a plain ATTX texture followed by a chunk container holding the low tile
// and the colour and a 12-byte trailer, so that the derivation runs once per file.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/riff.h"
#include "engine/gr/img/imgmem.h"

#include <cstdint>
#include <string>

const uint32_t HTILE_TEXEL_CX = 256;
const uint32_t HTILE_TEXEL_CY = 256;
const uint32_t LTILE_TEXEL_CX = 128;
const uint32_t LTILE_TEXEL_CY = 128;
const uint32_t HTILE_LEVELS = 9;
const uint32_t LTILE_LEVELS = 4;
const uint32_t MAP_TILE_MAX_COUNT = 63;
const uint32_t TERRAIN_TEX_TRAILER_MAGIC = 0x41545458;   // "XTTA"
const uint32_t TERRAIN_TEX_RIFF_TYPE = 7;
const uint32_t TERRAIN_TEX_CHUNK_LOW = 1;
const uint32_t TERRAIN_TEX_CHUNK_COLOR = 2;

struct TerrainTexTile {
    std::wstring name;
    ImgLevels lowImage = nullptr;    // 128 x 128 DXT3, 4 levels, blocks in piece order
    ImgLevels highImage = nullptr;   // 256 x 256 DXT3, 9 levels
    float slotU = 0;
    float slotV = 0;
    uint16_t color = 0;              // 5:6:5
};

struct TerrainTileSet {
    TArray<TerrainTexTile*> entries;   // by tile id; one entry may serve several ids
    TArray<TerrainTexTile*> named;     // every entry once, for lookup by name
};

void TerrainTileSetFree(TerrainTileSet* set);

// The entry of `name` (compared without case), or null.
TerrainTexTile* TerrainTileSetFind(const TerrainTileSet* set, const wchar_t* name);

// The set's SolidWhite entry, made on first use: what tile ids past the named textures draw.
TerrainTexTile* TerrainTileSetSolidWhite(TerrainTileSet* set);

// Opaque white images and colour 0xFFFF: what a tile that cannot be loaded draws.
void TerrainTexTileSolidWhite(TerrainTexTile* entry);

// Fills the entry from the contents of a terrain texture file, plain or bloated. A plain one is
// bloated in memory and, when `rewritten` is given, its bloated form stored there for the caller
// to write back. False, the entry SolidWhite, for contents that are no usable tile texture.
bool TerrainTexTileLoadBytes(TerrainTexTile* entry, uint32_t bytes, const void* data, TArray<uint8_t>* rewritten);

// Writes the low tile of a 256 x 256 DXT3 image (all its levels) as container chunk 1.
void TerrainTexPack(HRiff riff, const ImgLevels image);
// Writes the image's average colour as container chunk 2.
void TerrainTexUnpack(HRiff riff, const ImgLevels image);
// The quadrant sources of a low-tile piece: bit 0 the column, bits 1 to 14 the row, bit 15
// turned by 180 degrees; the second 0xFFFFFFFF when there is none.
void TerrainTexPieceSources(uint32_t piece, uint32_t sources[2]);
const uint32_t TILE_PIECE_NO_SOURCE = 0xFFFFFFFF;
const uint32_t TILE_PIECE_ROTATED = 0x8000;

// The average colour of a 256 x 256 DXT3 image: its last level's single texel, 5:6:5.
uint16_t TerrainTexAverageColor(const ImgLevels image);
