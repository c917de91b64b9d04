// Chunk geometry: base vertices, normals at the edges, error and peak fields.
#include "engine/map/terrain/chunkgeom.h"

#include "engine/map/terrain/mapgrid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void SetHeight(Terrain* terrain, uint32_t x, uint32_t y, float h) {
    std::memcpy(MapGridElement(&terrain->mapMgr.heights, x, y), &h, 4);
}

Terrain* Flat() {
    return TerrainNew({0, 0, 6144, 3072}, 0);
}

}  // namespace

TEST(ChunkGeom, FlatChunksAreSmooth) {
    Terrain* terrain = Flat();
    uint8_t error[CHUNK_SPLITTABLE_BOXES];
    ChunkErrorField(terrain, 1, 0, error);
    for (uint8_t e : error)
        ASSERT_EQ(0, e);
    TerrainDestroy(terrain);
}

TEST(ChunkGeom, ARaisedVertexIsRoughAndThePeak) {
    Terrain* terrain = Flat();
    // The middle vertex (5, 9) of the size-2 box at (4, 8), raised 90 (z grows down).
    SetHeight(terrain, 32 + 5, 9, -190);
    uint8_t error[CHUNK_SPLITTABLE_BOXES];
    ChunkErrorField(terrain, 1, 0, error);
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    uint32_t box = 0;
    for (uint32_t b = 85; b < 341; ++b)
        if (boxes.origin[b][0] == 4 && boxes.origin[b][1] == 8)
            box = b;
    ASSERT_NE(0u, box);
    // One vertex 90 off plane A: 4 * 90 / 9 = 40.
    EXPECT_EQ(40, error[box]);
    uint16_t peak[CHUNK_SPLITTABLE_BOXES];
    float greatest;
    ChunkPeakField(terrain, 1, 0, peak, &greatest);
    EXPECT_EQ(-100.0f, greatest);
    const uint16_t vertex = ChunkTriTablesGet().vertexIndex[9][5];
    for (uint32_t b = box; b; b = (b - 1) / 4) {
        EXPECT_NE(0, error[b]) << b;
        EXPECT_EQ(vertex, peak[b]) << b;
    }
    EXPECT_EQ(vertex, peak[0]);
    TerrainDestroy(terrain);
}

TEST(ChunkGeom, RoughnessOfTallSpikesStopsAt255) {
    Terrain* terrain = Flat();
    for (uint32_t x = 0; x <= 32; x += 2)
        SetHeight(terrain, x, 7, x % 4 ? 4194304.0f : -4194304.0f);
    uint8_t error[CHUNK_SPLITTABLE_BOXES];
    ChunkErrorField(terrain, 0, 0, error);
    EXPECT_EQ(255, error[0]);
    TerrainDestroy(terrain);
}

TEST(ChunkGeom, BaseVerticesAndNormals) {
    Terrain* terrain = Flat();
    SetHeight(terrain, 63, 4, -50);
    TerrainUpdateState* update = &terrain->update;
    ChunkBuildBaseVertices(update, terrain, 1, 0);
    const ChunkTriTables& tris = ChunkTriTablesGet();
    const TerrainBaseVertex& corner = update->baseVertices[tris.vertexIndex[0][0]];
    EXPECT_EQ(3072.0f, corner.position[0]);
    EXPECT_EQ(3072.0f, corner.position[1]);
    EXPECT_EQ(1.0f / 2048, corner.uv[0]);
    const TerrainBaseVertex& far = update->baseVertices[tris.vertexIndex[32][32]];
    EXPECT_EQ(1 - 1.0f / 2048, far.uv[0]);
    EXPECT_EQ(1 - 1.0f / 2048, far.uv[1]);
    // On the last column the right neighbour is the vertex itself.
    const TerrainBaseVertex& edge = update->baseVertices[tris.vertexIndex[4][32]];
    EXPECT_EQ((-100.0f - -50.0f) / 96, edge.normal[0]);
    EXPECT_EQ(-2.0f, edge.normal[2]);
    // The same chunk again is not rebuilt.
    SetHeight(terrain, 64, 0, -70);
    ChunkBuildBaseVertices(update, terrain, 1, 0);
    EXPECT_EQ(-100.0f, update->baseVertices[tris.vertexIndex[0][32]].position[2]);
    uint16_t indices[CHUNK_HI_INDICES];
    HiDetailIndicesFill(indices);
    const uint16_t last[6] = {4092, 4093, 4094, 4094, 4093, 4095};
    EXPECT_EQ(0, std::memcmp(last, indices + 6138, sizeof(last)));
    TerrainDestroy(terrain);
}
