// The debug seam model's parts by the chunk's place in the grid, and its release.
#include "engine/map/terrain/chunkdebug.h"

#include "engine/gr/grmodelint.h"

#include <gtest/gtest.h>

// Checks the part count for chosen chunks of a 6 x 6 grid, then that a repeated call keeps the
// model and that clearing the debug flag drops it. The debug flag is toggled on before the first
// build and off before the last call, so the order of the steps matters.
TEST(ChunkDebugModel, PartsFollowTheSecondAndLastButOneRowsAndColumns) {
    Terrain* terrain = TerrainNew({0, -3072.0f * 6, 3072.0f * 6, 0}, 0);
    TerrainToggleDebugDraw(terrain);
    // Chunk (1, 5) is in the second column but on the bottom rim, so it gets only the edge part;
    // (4, 4) is last but one both ways and gets all three.
    const struct {
        uint32_t x, y, parts;
    } cases[] = {{3, 3, 1}, {1, 3, 2}, {3, 4, 2}, {1, 1, 3}, {4, 4, 3}, {0, 1, 1}, {1, 5, 1}};
    for (const auto& c : cases) {
        TerrainChunk* chunk = ChunkStoreGetOrCreate(&terrain->chunkStore, c.x, c.y, terrain->worldRect);
        ChunkUpdateDebugModel(chunk, terrain);
        ASSERT_NE(nullptr, chunk->debugModel);
        EXPECT_EQ(c.parts, IGrModelGet(chunk->debugModel)->m_submodel.Count()) << c.x << "," << c.y;
        const HGrModel model = chunk->debugModel;
        ChunkUpdateDebugModel(chunk, terrain);
        // The same handle means the second call built nothing.
        EXPECT_EQ(model, chunk->debugModel);
    }
    TerrainToggleDebugDraw(terrain);
    TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, 1, 1);
    ChunkUpdateDebugModel(chunk, terrain);
    EXPECT_EQ(nullptr, chunk->debugModel);
    TerrainDestroy(terrain);
}
