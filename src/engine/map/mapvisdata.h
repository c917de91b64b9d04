// The vis data of a map: per terrain chunk, 256 precomputed ground heights (16 x 16 blocks) that
// the visibility levels use, run-length coded in one blob read from the "VisData" chunk.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/map/mapparams.h"

const uint32_t MAP_VIS_HEIGHTS_PER_CHUNK = 256;

struct MapVisData {
    uint32_t chunksX;
    uint32_t chunksY;
    TArray<uint8_t> heights;  // offset table, then base, scale and runs of each chunk
};

// The vis data of a "VisData" payload for a map of `params`, or null when the payload is short,
// mis-signed, or any chunk's heights do not decode within the blob.
MapVisData* MapVisDataLoad(const MapParams& params, uint32_t bytes, const void* data);

// Lowers the entries of `heights` (256 floats) to the decoded heights of chunk (x, y); nothing for a
// chunk outside the map or without heights.
void MapVisDataGetHeights(const MapVisData* vis, uint32_t x, uint32_t y, float* heights);

// Frees the vis data; null is allowed.
void MapVisDataDestroy(MapVisData* vis);
