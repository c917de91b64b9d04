// Implements terraintile.h.
#include "engine/map/terrain/terraintile.h"

#include "engine/map/terrain/terrainquery.h"

// Returns 1 when TerrainPointToCoord accepts the point, otherwise 0; the coordinate itself is
// discarded.
uint32_t TerrainPointToTile(const Terrain* terrain, const Vec2& point) {
    int32_t coord[2];
    return TerrainPointToCoord(terrain, point, coord) ? 1u : 0u;
}
