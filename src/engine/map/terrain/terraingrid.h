// The map's views of the terrain's grids: iterators over heights and tile ids, the height map
// for path building, tile flags, and re-lighting of a vertex rectangle.
#pragma once

#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/terrainquery.h"

// An iterator over the heights of `rect` (vertices, ends exclusive, within the grid), seeked to
// its first vertex. Returns `iter`.
MapGridIter* TerrainClipRect(MapGridIter* iter, const Terrain* terrain, const TerrainVertexRect& rect);

// The same over the tile ids.
MapGridIter* TerrainGetTileRect(MapGridIter* iter, const Terrain* terrain, const TerrainVertexRect& rect);

// dims, and the heights of the dims.x x dims.y vertices row by row (the far edge left out).
void TerrainGetHeightMap(const Terrain* terrain, uint32_t outDims[2], TArray<float>* outHeights);

// The surface flags of the tile id at vertex `coord`.
uint32_t TerrainGetTile(const Terrain* terrain, const uint32_t coord[2]);

// The surface flags of every tile id, `*outCount` of them.
const uint32_t* TerrainGetTiles(const Terrain* terrain, uint32_t* outCount);

// Recomputes the intensities of the vertices of `rect` from the heights and the sun.
void TerrainRelightVertices(Terrain* terrain, const TerrainVertexRect& rect);
