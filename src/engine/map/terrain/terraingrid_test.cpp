// The map's views of the terrain grids, and re-lighting chunk by chunk.
#include "engine/map/terrain/terraingrid.h"

#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/intensity.h"
#include "testkit/death.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

Terrain* Ramp() {
    Terrain* terrain = TerrainNew({0, 0, 6144, 3072}, 0);
    for (uint32_t y = 0; y <= 32; ++y)
        for (uint32_t x = 0; x <= 64; ++x) {
            const float h = float(x * x) * 0.5f - float(y) * 3;
            std::memcpy(MapGridElement(&terrain->mapMgr.heights, x, y), &h, 4);
        }
    return terrain;
}

}  // namespace

TEST(TerrainGrid, IteratorsAndHeightMap) {
    Terrain* terrain = Ramp();
    MapGridIter iter;
    TerrainClipRect(&iter, terrain, {30, 2, 65, 4});
    for (uint32_t y = 2; y < 4; ++y)
        for (uint32_t x = 30; x < 65; ++x, MapIterNext(&iter)) {
            float h;
            std::memcpy(&h, iter.cur, 4);
            ASSERT_EQ(float(x * x) * 0.5f - float(y) * 3, h) << x << " " << y;
        }
    EXPECT_ASSERTION(TerrainClipRect(&iter, terrain, {0, 0, 66, 4}), "rect.x1 <= terrain->dims.x + 1");
    EXPECT_ASSERTION(TerrainClipRect(&iter, terrain, {5, 0, 4, 4}), "rect.x0 <= rect.x1");
    uint32_t dims[2];
    TArray<float> heights;
    TerrainGetHeightMap(terrain, dims, &heights);
    EXPECT_EQ(64u * 32u, heights.Count());
    EXPECT_EQ(float(63 * 63) * 0.5f - 31 * 3, heights[31 * 64 + 63]);
    uint32_t count;
    EXPECT_EQ(0u, TerrainGetTiles(terrain, &count)[0]);
    EXPECT_EQ(1u, count);
    const uint32_t coord[2] = {64, 32};
    EXPECT_EQ(0u, TerrainGetTile(terrain, coord));
    TerrainDestroy(terrain);
}

TEST(TerrainGrid, RelightingNeighbourChunksAgreesOnTheirEdge) {
    Terrain* a = Ramp();
    Terrain* b = Ramp();
    TerrainRelightVertices(a, {0, 0, 33, 33});
    TerrainRelightVertices(b, {32, 0, 65, 33});
    for (uint32_t y = 0; y <= 32; ++y)
        EXPECT_EQ(*MapGridElement(&a->mapMgr.intensities, 32, y), *MapGridElement(&b->mapMgr.intensities, 32, y));
    const Vec3& sun = a->textures.lightDir;
    auto h = [](uint32_t x, uint32_t y) { return float(x * x) * 0.5f - float(y) * 3; };
    EXPECT_EQ(VertexIntensity(h(63, 5), h(63, 4), h(62, 5), h(64, 5), h(63, 6), sun),
              *MapGridElement(&b->mapMgr.intensities, 63, 5));
    EXPECT_EQ(VertexIntensity(0, 0, 0, 0.5f, -3, sun), *MapGridElement(&a->mapMgr.intensities, 0, 0));
    EXPECT_EQ(VertexIntensity(2048 - 96, 2048 - 93, 63 * 63 * 0.5f - 96, 2048 - 96, 2048 - 96, sun),
              *MapGridElement(&b->mapMgr.intensities, 64, 32));
    TerrainDestroy(a);
    TerrainDestroy(b);
}
