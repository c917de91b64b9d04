// Chunk records: reuse through the free list, neighbour links with their edge-change bits, and
// the edge-list node pool.
#include "engine/map/terrain/terrainchunk.h"

#include "testkit/death.h"

#include <gtest/gtest.h>

namespace {

// Four chunks across and three down at 3072 units a side, matching the {4, 3} dims given to the
// store in SetUp.
const MapRect CHUNK_TEST_RECT = {0, -3072.0f * 3, 3072.0f * 4, 0};

class ChunkStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const uint32_t dims[2] = {4, 3};
        ChunkStoreInit(&m_store, dims);
    }
    // The order matters: EdgeNodesRelease frees the pool's blocks only when no chunk record is
    // left, so the store has to go first. Each test then starts with an empty pool, which the
    // exact capacities checked below rely on.
    void TearDown() override {
        ChunkStoreDestroy(&m_store);
        EdgeNodesRelease();
    }

    // Links the chunk before marking it built, and linking only picks up neighbours that are built
    // already. The order of Built calls in a test therefore decides which chunk finds the other.
    TerrainChunk* Built(uint32_t x, uint32_t y) {
        TerrainChunk* chunk = ChunkStoreGetOrCreate(&m_store, x, y, CHUNK_TEST_RECT);
        ChunkLinkNeighbours(&m_store, x, y);
        chunk->flags |= CHUNK_FLAG_BUILT;
        return chunk;
    }

    TerrainChunkStore m_store;
};

uint32_t LinkedCount(const TerrainChunk* chunk) {
    uint32_t n = 0;
    for (const TerrainChunk* neighbour : chunk->neighbours)
        n += neighbour != nullptr;
    return n;
}

}  // namespace

TEST_F(ChunkStoreTest, ANewChunkSitsAtItsCornerAndWaitsForFieldsAndTriangles) {
    TerrainChunk* chunk = ChunkStoreGetOrCreate(&m_store, 2, 1, CHUNK_TEST_RECT);
    EXPECT_EQ(chunk, ChunkStoreGet(&m_store, 2, 1));
    // Column 2 starts at 2 * 3072 = 6144. Rows count downward from the top edge at y = 0, so row 1
    // has its top at -3072.
    EXPECT_EQ(6144.0f, chunk->origin[0]);
    EXPECT_EQ(-3072.0f, chunk->origin[1]);
    EXPECT_EQ(CHUNK_FLAG_NEEDS_FIELDS | CHUNK_FLAG_UNTRIANGULATED, chunk->flags);
    EXPECT_EQ(-1, chunk->lodLevel);
    EXPECT_EQ(-1, chunk->texLevel);
    // Both fields share one block. The cast to bytes is needed because the offset is in bytes, and
    // adding it to a uint16_t pointer would go twice as far.
    EXPECT_EQ(chunk->m_errorField, reinterpret_cast<uint8_t*>(chunk->m_peakField) + CHUNK_PEAK_FIELD_BYTES);
    EXPECT_EQ(&chunk->current, chunk->indexBox);
    EXPECT_EQ(1u, chunk->current.leafCount);
}

TEST_F(ChunkStoreTest, ReleasedRecordsAreReusedOldestFirstWithTheirFieldBlocks) {
    TerrainChunk* first = ChunkStoreGetOrCreate(&m_store, 0, 0, CHUNK_TEST_RECT);
    TerrainChunk* second = ChunkStoreGetOrCreate(&m_store, 1, 0, CHUNK_TEST_RECT);
    uint16_t* firstBlock = first->m_peakField;
    // Set so that the flags check after the reuse proves that old flags are cleared.
    first->flags |= CHUNK_FLAG_BUILT;
    // The release order makes `first` the oldest free record; a list that hands out the newest one
    // would return `second` below.
    ChunkStoreRelease(&m_store, 0, 0);
    ChunkStoreRelease(&m_store, 1, 0);
    EXPECT_EQ(nullptr, ChunkStoreGet(&m_store, 0, 0));

    TerrainChunk* reused = ChunkStoreGetOrCreate(&m_store, 3, 2, CHUNK_TEST_RECT);
    EXPECT_EQ(first, reused);
    EXPECT_EQ(firstBlock, reused->m_peakField);
    EXPECT_EQ(CHUNK_FLAG_NEEDS_FIELDS | CHUNK_FLAG_UNTRIANGULATED, reused->flags);
    EXPECT_EQ(3u, reused->x);
    EXPECT_EQ(second, ChunkStoreGetOrCreate(&m_store, 0, 1, CHUNK_TEST_RECT));
}

TEST_F(ChunkStoreTest, CornerChunksLinkTwoNeighboursAndInnerOnesFour) {
    // In row order a chunk finds only its left and upper neighbours built. Its right and lower
    // links appear when those chunks are built later, so the count of four also proves that
    // linking writes both sides.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            Built(x, y);
    EXPECT_EQ(2u, LinkedCount(ChunkStoreGet(&m_store, 0, 0)));
    EXPECT_EQ(2u, LinkedCount(ChunkStoreGet(&m_store, 3, 2)));
    EXPECT_EQ(3u, LinkedCount(ChunkStoreGet(&m_store, 1, 0)));
    TerrainChunk* inner = ChunkStoreGet(&m_store, 1, 1);
    EXPECT_EQ(4u, LinkedCount(inner));
    EXPECT_EQ(ChunkStoreGet(&m_store, 0, 1), inner->neighbours[DIRECTION_LEFT]);
    EXPECT_EQ(ChunkStoreGet(&m_store, 1, 2), inner->neighbours[DIRECTION_DOWN]);
    EXPECT_EQ(inner, ChunkStoreGet(&m_store, 1, 0)->neighbours[DIRECTION_DOWN]);
}

TEST_F(ChunkStoreTest, ChunksNotBuiltAreNotLinked) {
    // This chunk is in the grid but lacks CHUNK_FLAG_BUILT, so the missing link comes from the
    // flag and not from an empty slot.
    ChunkStoreGetOrCreate(&m_store, 0, 0, CHUNK_TEST_RECT);
    TerrainChunk* chunk = Built(1, 0);
    EXPECT_EQ(nullptr, chunk->neighbours[DIRECTION_LEFT]);
}

TEST_F(ChunkStoreTest, EdgeVerticesTowardANewChunkSetItsEdgeChangeBit) {
    TerrainChunk* left = Built(0, 0);
    // Pushed before the right chunk exists, because the edge lists are looked at when the new
    // chunk is linked.
    EdgeListPush(&left->edges[DIRECTION_RIGHT], 7);
    TerrainChunk* right = Built(1, 0);
    EXPECT_EQ(1u << DIRECTION_LEFT, right->edgeChange);
    EXPECT_EQ(0u, left->edgeChange);

    EdgeListPush(&right->edges[DIRECTION_DOWN], 3);
    Built(1, 1);
    // Exactly the UP bit, 1 << 2 = 4: the chunk above holds a vertex toward this one, and there is
    // no chunk at (0, 1) yet.
    EXPECT_EQ(1u << DIRECTION_UP, ChunkStoreGet(&m_store, 1, 1)->edgeChange);
    EdgeListPush(&ChunkStoreGet(&m_store, 1, 1)->edges[DIRECTION_LEFT], 9);
    Built(0, 1);
    // Chunk (0, 1) also links to (0, 0) above it, but that one has no vertices in its DOWN list,
    // so only the RIGHT bit is set.
    EXPECT_EQ(1u << DIRECTION_RIGHT, ChunkStoreGet(&m_store, 0, 1)->edgeChange);

    // Unlinking has to clear the pointers held by the neighbours too, or they would keep pointing
    // at a record that may be reused elsewhere.
    ChunkUnlinkNeighbours(right);
    EXPECT_EQ(nullptr, left->neighbours[DIRECTION_RIGHT]);
    EXPECT_EQ(nullptr, ChunkStoreGet(&m_store, 1, 1)->neighbours[DIRECTION_UP]);
}

TEST_F(ChunkStoreTest, EdgeNodesGoBackToThePoolAndAreTakenAgain) {
    TerrainChunk* chunk = ChunkStoreGetOrCreate(&m_store, 0, 0, CHUNK_TEST_RECT);
    for (uint32_t i = 0; i < 40; ++i)
        EdgeListPush(&chunk->edges[i % DIRECTIONS], i);
    // The 40 values are dealt round four lists, so list 0 gets 0, 4, ... 36: ten values, with the
    // last one pushed at the head.
    EXPECT_EQ(10u, chunk->edges[0].count);
    EXPECT_EQ(36u, chunk->edges[0].head->value);
    const uint32_t capacity = EdgeNodePoolCapacity();
    EXPECT_EQ(64u, capacity);
    for (ChunkEdgeList& list : chunk->edges)
        EdgeListClear(&list);
    // Takes as many nodes as the pool holds, so the capacity can stay at 64 only if the clears
    // gave back all 40 used before.
    for (uint32_t i = 0; i < 64; ++i)
        EdgeListPush(&chunk->edges[0], i);
    EXPECT_EQ(capacity, EdgeNodePoolCapacity());
}

TEST_F(ChunkStoreTest, DestroyingTheLastRecordFreesThePool) {
    TerrainChunk* chunk = ChunkStoreGetOrCreate(&m_store, 0, 0, CHUNK_TEST_RECT);
    EdgeListPush(&chunk->edges[0], 1);
    // The edge list is left filled on purpose: destroying the store must return its nodes, and the
    // pool must empty without a call to EdgeNodesRelease.
    ChunkStoreDestroy(&m_store);
    EXPECT_EQ(0u, EdgeNodePoolCapacity());
    const uint32_t dims[2] = {4, 3};
    // TearDown destroys the store again, so it is given an initialised one.
    ChunkStoreInit(&m_store, dims);
}

TEST_F(ChunkStoreTest, IteratorWalksARectangleInRowOrder) {
    const uint32_t rect[4] = {1, 1, 3, 3};
    ChunkStoreIter it;
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    // ChunkStoreIterRect already stands on the first slot, so the body runs before the first
    // ChunkStoreIterNext. The upper ends of the rectangle are exclusive: {1, 1, 3, 3} covers
    // columns 1 and 2 of rows 1 and 2.
    for (bool more = ChunkStoreIterRect(&m_store, rect, &it); more; more = ChunkStoreIterNext(&it))
        seen.emplace_back(it.x, it.y);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    EXPECT_EQ(expected, seen);
    const uint32_t empty[4] = {2, 1, 2, 3};
    EXPECT_FALSE(ChunkStoreIterRect(&m_store, empty, &it));
    // The end column 5 lies past the four columns of the grid, which is an assertion and not an
    // empty walk.
    const uint32_t outside[4] = {0, 0, 5, 1};
    EXPECT_ASSERTION(ChunkStoreIterRect(&m_store, outside, &it), "rect.x1 <= m_mgr->m_gridDims.x");
}

TEST_F(ChunkStoreTest, SettersRefuseADestroyedChunkAndKeepDuplicates) {
    TerrainChunk* chunk = ChunkStoreGetOrCreate(&m_store, 0, 0, CHUNK_TEST_RECT);
    ChunkStoreRelease(&m_store, 0, 0);
    // The released record stays allocated on the free list, so the old pointer can still be read
    // and its destroyed flag seen.
    EXPECT_ASSERTION(ChunkSetGeoset(chunk, nullptr), "!FlagTest(CHUNK_FLAG_DESTROYED)");
    // The first release emptied the grid slot, so a second one finds no chunk there.
    EXPECT_ASSERTION(ChunkStoreRelease(&m_store, 0, 0), "chunk");
}
