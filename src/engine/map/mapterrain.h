// The current map's terrain as its neighbours see it: vertex rectangles, iterators over the height
// and tile grids, the tile flags, the terrain's updates and its debug drawing. Each requires a
// current map (callers check MapIsCreated).
#pragma once

#include <cstdint>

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
void MapEnableTerrainUpdates(bool enable);
void MapToggleTerrainDebug();
