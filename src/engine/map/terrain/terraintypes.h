// Constants and small types shared by every part of the terrain.
#pragma once

#include <cstdint>

#include "engine/map/maprect.h"

const uint32_t CHUNK_SIZE_LOG2 = 5;
const uint32_t CHUNK_SIZE = 1 << CHUNK_SIZE_LOG2;   // tiles per chunk side
const float XY_DIST = 96.0f;                        // world units per tile side
const float TERRAIN_CHUNK_DIST = CHUNK_SIZE * XY_DIST;

// The largest terrain the chunk data may describe, in tiles.
const uint64_t TERRAIN_MAX_AREA = 1 << 24;
