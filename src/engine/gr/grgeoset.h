// Geosets: static geometry of one vertex format with a 16-bit triangle index list. Graphics thread
// only.
//
// Interim: the geosets come with the graphics core's geometry work. These keep a copy of their
// vertices and indices for the interface's tests (GrTestGeoset).
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"

typedef HHandle HGrGeoset;

// Access key of geometry handles.
const uint32_t GR_GEOMETRY_KEY = HandleKey("grgm");

// A geoset of `vertexCount` vertices of `vertexFvf` and `indexCount` indices; null when the data
// is not a geoset (an index beyond the vertices).
HGrGeoset GrGeosetCreate(uint32_t vertexCount, uint32_t vertexFvf, const void* vertices, uint32_t indexCount,
                         const uint16_t* indices, uint32_t flags);

// --- For tests (interim) ---

struct GrTestGeosetInfo {
    uint32_t vertexCount;
    uint32_t vertexFvf;
    const float* vertices;  // vertexCount x stride floats
    uint32_t indexCount;
    const uint16_t* indices;
};
GrTestGeosetInfo GrTestGeoset(HGrGeoset geoset);
