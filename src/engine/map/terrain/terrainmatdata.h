// The chunk materials' compiled data and program tokens, generated from the shader text under
// tools/terrainmat (terrainmatdata.cpp; see tools/terrainmat/terrainmatpack.h).
#pragma once

#include <cstdint>

struct TerrainMatBlob {
    const uint8_t* data;
    uint32_t bytes;
};

enum ETerrainMatBlob : uint32_t {
    // Library materials, material data of the lit chunks: atlas (atlas three times, light map),
    // blended (colour image, light map); doubled; with a reflection pass over a cube texture after
    // them, or a bumped one over a normal texture and a cube texture after them.
    TERRAIN_MAT_ATLAS,
    TERRAIN_MAT_ATLAS_2X,
    TERRAIN_MAT_BLENDED,
    TERRAIN_MAT_BLENDED_2X,
    TERRAIN_MAT_ATLAS_SHINY,
    TERRAIN_MAT_ATLAS_SHINY_2X,
    TERRAIN_MAT_BLENDED_SHINY,
    TERRAIN_MAT_BLENDED_SHINY_2X,
    TERRAIN_MAT_ATLAS_BUMPY,
    TERRAIN_MAT_ATLAS_BUMPY_2X,
    TERRAIN_MAT_BLENDED_BUMPY,
    TERRAIN_MAT_BLENDED_BUMPY_2X,
    // Program tokens of the program materials.
    TERRAIN_PROGRAM_ATLAS,
    TERRAIN_PROGRAM_BLENDED,
    TERRAIN_PROGRAM_SHINY_PIXEL,
    TERRAIN_PROGRAM_SHINY_VERTEX,
    TERRAIN_PROGRAM_BUMPY_PIXEL,
    TERRAIN_PROGRAM_BUMPY_VERTEX,
    TERRAIN_MAT_BLOB_COUNT
};

extern const TerrainMatBlob TERRAIN_MAT_BLOBS[TERRAIN_MAT_BLOB_COUNT];
