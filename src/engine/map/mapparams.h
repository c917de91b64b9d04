// The map parameters: the world rectangle, the flags word whose top byte is the detail level, and
// four data keys that the path and sight data carry. Read from the "Map Parameters" chunk of a map
// file, or set from the world size of a map made without one.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/map/maprect.h"
#include "engine/map/terrain/terraintypes.h"

// World units of a terrain chunk; map rectangles are whole numbers of chunks.
const float MAP_CHUNK_SIZE = TERRAIN_CHUNK_DIST;

// Flag set whenever the level is 3 or more: the zones' material variant.
const uint32_t MAP_FLAG_MATERIAL_VARIANT = 0x20;
const uint32_t MAP_FLAGS_LEVEL_SHIFT = 24;

struct MapWorldSize {
    float width;
    float height;
};

struct MapParams {
    MapRect rect;
    uint32_t flags;
    uint32_t dataKeys[4];
};

// The level in the top byte of the flags word.
inline uint32_t MapParamsGetLevel(const MapParams& params) {
    return params.flags >> MAP_FLAGS_LEVEL_SHIFT;
}

// Fills the parameters of a map made without a file: the rectangle of `size` (whole chunks,
// asserted) around the origin, level 3, no keys; switches the models to the level's material mode.
void MapParamsInit(MapParams* params, const MapWorldSize& size);

// Reads a "Map Parameters" payload and unmasks its keys with `fileName`, the name the map file is
// known by. False when the payload is short, mis-signed or its rectangle is not one a map can have.
bool MapParamsLoad(MapParams* params, const wchar_t* fileName, uint32_t bytes, const void* data);

// Switches the models to the material mode of the parameters' level; the reset returns to mode 0.
void MapParamsApplyMaterialMode(const MapParams& params);
void MapResetMaterialMode();

// Appends the payload unchanged to `buffer`; true.
bool MapCopyChunk(uint32_t bytes, const void* data, TArray<uint8_t>* buffer);
