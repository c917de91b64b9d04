// The cluster models' compiled materials and program tokens, generated from the shader text under
// tools/zonemat (zonematdata.cpp; see tools/zonemat/zonematpack.h).
#pragma once

#include <cstdint>

struct ZoneMatBlob {
    const uint8_t* data;
    uint32_t bytes;
};

enum EZoneMatBlob : uint32_t {
    // Compiled materials over the light map and the atlas: plain, then swaying in the wind; each
    // lit once, then doubled.
    ZONE_MAT_CLUSTER,
    ZONE_MAT_CLUSTER_2X,
    ZONE_MAT_CLUSTER_SWAY,
    ZONE_MAT_CLUSTER_SWAY_2X,
    // Program tokens of the program material: its pixel program and its swaying vertex program.
    ZONE_PROGRAM_PIXEL,
    ZONE_PROGRAM_SWAY,
    ZONE_MAT_BLOB_COUNT
};

extern const ZoneMatBlob ZONE_MAT_BLOBS[ZONE_MAT_BLOB_COUNT];
