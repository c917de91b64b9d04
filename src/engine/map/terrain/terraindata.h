// The Terrain chunk of a map file: an 8-byte header and a fixed sequence of tagged records, in a
// compact Stripped form (coded heights, packed lists, no lengths) and the Bloated form that the
// client imports (plain arrays, the intensity map computed, a length after every tag).
#pragma once

#include "base/rtl/array.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/services/msprogress.h"
#include "engine/map/terrain/terraintypes.h"

#include <cstdint>

const uint32_t TERRAIN_DATA_MAGIC = 0x87821134;
const uint32_t TERRAIN_DATA_VERSION = 17;

// Record tags, in the order the records follow each other.
const uint32_t TERRAIN_TAG_PARAMS = 0;
const uint32_t TERRAIN_TAG_HEIGHTS = 1;
const uint32_t TERRAIN_TAG_TILE_IDS = 2;
const uint32_t TERRAIN_TAG_VARIATIONS = 3;   // and, a second time, the shiny parameters
const uint32_t TERRAIN_TAG_TILE_TYPES = 4;
const uint32_t TERRAIN_TAG_TILE_FLAGS = 5;
const uint32_t TERRAIN_TAG_SHADOWS = 7;
const uint32_t TERRAIN_TAG_INTENSITIES = 9;
const uint32_t TERRAIN_TAG_END = 255;

const uint32_t TERRAIN_PARAMS_BYTES = 26;
const uint32_t TERRAIN_STRIP_PARAMS_BYTES = 9;
const uint32_t TERRAIN_SHINY_BYTES = 17;

// Turns Stripped data into Bloated data appended to `buffer`. Returns false when the data is
// refused (too short, wrong tags, parameters outside their rules or not matching `mapRect`); the
// bytes appended so far then stay in `buffer`.
bool TerrainBloat(const MapRect& mapRect, uint32_t stripDataLength, const uint8_t* stripData,
                  MsProgress* progress, TArray<uint8_t>* buffer);
