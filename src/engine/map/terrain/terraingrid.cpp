// Grid views of terraingrid.h.
#include "engine/map/terrain/terraingrid.h"

#include "base/rtl/assertion.h"
#include "engine/map/terrain/intensity.h"
#include "engine/map/terrain/mapgrid.h"

namespace {

void CheckRect(const Terrain* terrain, const TerrainVertexRect& rect) {
    ASSERT_MSG(rect.x1 <= terrain->dims[0] + 1, "rect.x1 <= terrain->dims.x + 1");
    ASSERT_MSG(rect.y1 <= terrain->dims[1] + 1, "rect.y1 <= terrain->dims.y + 1");
    ASSERT_MSG(rect.x0 <= rect.x1, "rect.x0 <= rect.x1");
    ASSERT_MSG(rect.y0 <= rect.y1, "rect.y0 <= rect.y1");
}

}  // namespace

MapGridIter* TerrainClipRect(MapGridIter* iter, const Terrain* terrain, const TerrainVertexRect& rect) {
    ASSERT_MSG(terrain, "terrain");
    CheckRect(terrain, rect);
    MapIterInit(iter, &terrain->mapMgr.heights, rect.x0, rect.y0, rect.x1, rect.y1);
    return iter;
}

MapGridIter* TerrainGetTileRect(MapGridIter* iter, const Terrain* terrain, const TerrainVertexRect& rect) {
    CheckRect(terrain, rect);
    MapIterInit(iter, &terrain->mapMgr.tileIds, rect.x0, rect.y0, rect.x1, rect.y1);
    return iter;
}

void TerrainGetHeightMap(const Terrain* terrain, uint32_t outDims[2], TArray<float>* outHeights) {
    outDims[0] = terrain->dims[0];
    outDims[1] = terrain->dims[1];
    outHeights->SetCount(terrain->dims[0] * terrain->dims[1]);
    float* out = outHeights->Ptr();
    for (uint32_t y = 0; y < terrain->dims[1]; ++y)
        for (uint32_t x = 0; x < terrain->dims[0]; ++x)
            *out++ = TerrainMapHeight(&terrain->mapMgr, x, y);
}

uint32_t TerrainGetTile(const Terrain* terrain, const uint32_t coord[2]) {
    ASSERT_MSG(terrain, "terrain");
    const uint32_t tileId = *MapGridElement(&terrain->mapMgr.tileIds, coord[0], coord[1]);
    ASSERT_MSG(tileId < terrain->mapMgr.GetTileCount(), "tileId < terrain->mapMgr.GetTileCount()");
    return terrain->mapMgr.tileFlags[tileId];
}

const uint32_t* TerrainGetTiles(const Terrain* terrain, uint32_t* outCount) {
    ASSERT_MSG(terrain, "terrain");
    ASSERT_MSG(outCount, "count");
    *outCount = terrain->mapMgr.GetTileCount();
    return terrain->mapMgr.tileFlags.Ptr();
}

void TerrainRelightVertices(Terrain* terrain, const TerrainVertexRect& rect) {
    ASSERT_CLIENT_TERRAIN(terrain);
    CheckRect(terrain, rect);
    const TerrainMapMgr* map = &terrain->mapMgr;
    const uint32_t lastX = terrain->dims[0], lastY = terrain->dims[1];
    // Neighbours come from the whole grid, so a vertex on a chunk edge gets one value from
    // either chunk; past the grid's edge the vertex stands in for its neighbour.
    for (uint32_t y = rect.y0; y < rect.y1; ++y) {
        for (uint32_t x = rect.x0; x < rect.x1; ++x) {
            const float hc = TerrainMapHeight(map, x, y);
            const float hu = y > 0 ? TerrainMapHeight(map, x, y - 1) : hc;
            const float hl = x > 0 ? TerrainMapHeight(map, x - 1, y) : hc;
            const float hr = x < lastX ? TerrainMapHeight(map, x + 1, y) : hc;
            const float hd = y < lastY ? TerrainMapHeight(map, x, y + 1) : hc;
            *MapGridElement(&terrain->mapMgr.intensities, x, y) =
                uint8_t(VertexIntensity(hc, hu, hl, hr, hd, terrain->textures.lightDir));
        }
    }
}
