// Implements mapterrain.h.
#include "engine/map/mapterrain.h"

#include "base/rtl/assertion.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/terrainlighting.h"
#include "engine/map/terrain/terrainquery.h"
#include "engine/map/terrain/terraintexlight.h"
#include "engine/map/terrain/terrainupdate.h"

namespace {

// Passes queries and switches on to the terrain of the current map. The map is looked up again on
// each call and nothing is kept between calls, so they follow a change of map; an assertion
// demands that there is one. The wrappers add little beyond turning integer results into bool and
// flat points into 3D ones.
Terrain* CurrentTerrain() {
    Map* map = MapGetCurrent();
    ASSERT(map);
    return map->terrain;
}

}  // namespace

MapGridIter* MapGetTerrainRect(MapGridIter* iter, const TerrainVertexRect& rect) {
    return TerrainClipRect(iter, CurrentTerrain(), rect);
}

TerrainVertexRect MapGetTerrainVertexRect() {
    return TerrainGetVertexRect(CurrentTerrain());
}

bool MapRectToVertexRect(const MapRect& rect, uint32_t alignment, TerrainVertexRect* vertexRect, uint32_t centre[2],
                         int32_t counts[2]) {
    // Where execution goes on after a failed assertion, a null output still ends in false and
    // nothing is written through it.
    if (!vertexRect) {
        ASSERT(vertexRect);
        return false;
    }
    return TerrainRectToVertexRect(CurrentTerrain(), rect, alignment, vertexRect, centre, counts) != 0;
}

MapGridIter* MapGetTileRect(MapGridIter* iter, const TerrainVertexRect& rect) {
    return TerrainGetTileRect(iter, CurrentTerrain(), rect);
}

const uint32_t* MapGetTerrainTiles(uint32_t* count) {
    return TerrainGetTiles(CurrentTerrain(), count);
}

const uint16_t* MapGetTerrainColorTable(uint32_t* count) {
    return TerrainGetColorTable(CurrentTerrain(), count);
}

HGrTexture MapGetTerrainLightTexture(const uint32_t coord[2]) {
    return TerrainGetLightTexture(CurrentTerrain(), coord, nullptr);
}

bool MapQueryTerrainLine(const Vec2& start, const Vec2& end, TArray<Vec3>* points) {
    // The ends are lifted to z = 0 because the query takes 3D points; on a miss they come back at
    // that height.
    return TerrainQueryLine(CurrentTerrain(), {start.x, start.y, 0.0f}, {end.x, end.y, 0.0f}, points) != 0;
}

void MapEnableTerrainUpdates(bool enable) {
    TerrainEnableUpdates(CurrentTerrain(), enable ? 1 : 0);
}

void MapToggleTerrainDebug() {
    TerrainToggleDebugDraw(CurrentTerrain());
}
