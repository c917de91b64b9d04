// The light map of a chunk: the vertex intensities interpolated over its tiles, darkened by its
// shadow mask with a filter that depends on the texture level, and compressed into every mip
// level of a DXT5 image whose alpha is 255 - light.
#pragma once

#include "engine/map/terrain/terrain.h"

#include <cstddef>
#include <cstdint>

const uint32_t LIGHT_LEVELS = 4;
const size_t LIGHT_BUFFER_STRIDE = 256;
const size_t LIGHT_BUFFER_BYTES = LIGHT_BUFFER_STRIDE * LIGHT_BUFFER_STRIDE;

// Fills the (8 >> level)^2 texels of tile (c, r) of the chunk at `out` (rows `stride` apart) from
// its corner intensities (top left, top right, bottom left, bottom right) and `shadowBits` (272
// rows of 34 bytes covering the chunk and one tile around it).
void LightTileShade(uint32_t level, const uint8_t corners[4], const uint8_t* shadowBits, uint32_t c, uint32_t r,
                    uint8_t* out, size_t stride);

// Fills `rows` tile rows from `firstRow` of chunk (cx, cy) into `lightBuffer` (stride 256):
// tiles whose `mask` bit is set are wholly in shadow, the others shaded.
void LightMapFilterRows(const Terrain* terrain, uint32_t cx, uint32_t cy, uint32_t level, uint32_t firstRow,
                        uint32_t rows, const uint8_t mask[128], const uint8_t* shadowBits, uint8_t* lightBuffer);

// The bytes of the DXT5 light map of `level` with all its mip levels.
size_t LightMapBytes(uint32_t level);

// Compresses the light values of `lightBuffer` into `out` (LightMapBytes), level by level, each
// block's colour part `colorPair`; the buffer's top left is overwritten by the smaller levels.
void LightMapCompress(uint8_t* lightBuffer, uint32_t level, uint32_t colorPair, uint8_t* out);
