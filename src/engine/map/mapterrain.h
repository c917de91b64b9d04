// The current map's terrain as its neighbours see it: vertex rectangles, iterators over the height
// and tile grids, the tile flags, the terrain's updates and its debug drawing. Each requires a
// current map (callers check MapIsCreated).
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grtexture.h"
#include "engine/map/mapparams.h"
#include "engine/map/terrain/terraingrid.h"

// An iterator over the heights of the vertex rectangle `rect` (ends exclusive, within the grid).
MapGridIter* MapGetTerrainRect(MapGridIter* iter, const TerrainVertexRect& rect);
// Every vertex of the terrain.
TerrainVertexRect MapGetTerrainVertexRect();
// The vertices under the world rectangle `rect`, aligned to `alignment` (a power of two), with its
// centre vertex and counts before clipping when asked for. False when nothing is left.
bool MapRectToVertexRect(const MapRect& rect, uint32_t alignment, TerrainVertexRect* vertexRect, uint32_t centre[2],
                         int32_t counts[2]);
// An iterator over the tile ids of `rect`.
MapGridIter* MapGetTileRect(MapGridIter* iter, const TerrainVertexRect& rect);
// The surface flags of every tile id, `*count` of them.
const uint32_t* MapGetTerrainTiles(uint32_t* count);
// One 5:6:5 colour per tile id, `*count` of them.
const uint16_t* MapGetTerrainColorTable(uint32_t* count);
// A new handle (the caller closes it) to the light texture of the chunk holding vertex `coord`
// (within MapGetTerrainVertexRect); null while that chunk has none.
HGrTexture MapGetTerrainLightTexture(const uint32_t coord[2]);
// Appends the profile of the drawn ground along start -> end to `points`, in order from the start:
// at least two points (the two ends at z = 0 when the segment misses the terrain). False when it
// misses.
bool MapQueryTerrainLine(const Vec2& start, const Vec2& end, TArray<Vec3>* points);
void MapEnableTerrainUpdates(bool enable);
void MapToggleTerrainDebug();
