// Walks the terrain surface under a footprint: a built chunk's drawn mesh (its selected boxes and
// their triangle bintrees) or, for a chunk without a record, the full-resolution tiles. The
// visitor decides which boxes and triangles the footprint reaches and takes the triangles.
#pragma once

#include "base/rtl/math.h"
#include "engine/map/terrain/terrain.h"

#include <cstdint>

const uint32_t MESH_BOX_DROP = 0;
const uint32_t MESH_BOX_KEEP = 1;
const uint32_t MESH_BOX_DONE = 2;

class TerrainMeshVisitor {
public:
    // What the footprint does with a box, given its world rectangle (x0, y0 lower left): drop it,
    // keep it (descend or walk its triangles), or take it whole (nothing more to walk).
    virtual uint32_t VisitBox(const MapRect& rect, uint32_t box) = 0;
    // Whether the footprint reaches a triangle of world points; `split` triangles are only
    // descended, the others are taken.
    virtual bool KeepTriangle(const Vec3 triangle[3], bool split) = 0;
    virtual void AddTriangle(const Vec3 triangle[3]) = 0;

protected:
    ~TerrainMeshVisitor() = default;
};

// The drawn mesh of a built, triangulated chunk.
void TerrainMeshWalkChunk(const Terrain* terrain, const TerrainChunk* chunk, TerrainMeshVisitor* visitor);
// The full-resolution tiles of chunk (cx, cy): boxes down to single tiles, both triangles of
// every kept tile (no triangle test).
void TerrainGridWalkChunk(const Terrain* terrain, uint32_t cx, uint32_t cy, TerrainMeshVisitor* visitor);

// The chunks under a world rectangle within the live range; false when there are none.
bool TerrainLiveChunkRect(const Terrain* terrain, const MapRect& area, uint32_t rect[4]);
