// The tile map's paged grids, iterators, shadow records and variation codes.
#include "engine/map/terrain/terrainmap.h"

#include "engine/map/maprect.h"
#include "engine/map/terrain/mapgrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Every element of a float grid holds x + 1000 y, written through MapGridElement.
void FillFloats(MapGrid* grid) {
    // Both loops include dims itself, because 64 tiles have 65 vertices a side. The sums stay far
    // below 2^24, so a float holds them exactly and the tests can compare with ==.
    for (uint32_t y = 0; y <= grid->dims[1]; ++y)
        for (uint32_t x = 0; x <= grid->dims[0]; ++x) {
            const float value = float(x + 1000 * y);
            std::memcpy(MapGridElement(grid, x, y), &value, 4);
        }
}

// Copies the bytes out, since the grid hands back byte pointers.
float At(const uint8_t* p) {
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

}  // namespace

TEST(MapGrid, KeepsTheFarEdgeInSharedStrips) {
    const uint32_t dims[2] = {64, 64};
    MapGrid grid;
    MapGridInit(&grid, dims, 4);
    // 65 elements in pages of 32 need three pages a side: two full ones and one for the single
    // element at 64.
    EXPECT_EQ(3u, grid.pagesX);
    EXPECT_EQ(3u, grid.pagesY);
    // 32 * 32 elements of 4 bytes.
    const size_t page = 4096;
    // Four interior pages, one page of column strips, one of row strips.
    EXPECT_EQ(grid.storage + 4 * page, grid.pages[2]);
    // Page 5 is the last column of the second page row. Column strips are one element wide and lie
    // side by side, so the next strip starts only 4 bytes further on.
    EXPECT_EQ(grid.storage + 4 * page + 4, grid.pages[5]);
    EXPECT_EQ(grid.storage + 5 * page, grid.pages[6]);
    // Row strips take 32 * 4 bytes each; the corner page follows the two strips of the bottom
    // edge.
    EXPECT_EQ(grid.storage + 5 * page + 2 * 32 * 4, grid.pages[8]);
    EXPECT_EQ(grid.storage + 5 * page + 2 * 32 * 4, MapGridElement(&grid, 64, 64));
    FillFloats(&grid);
    // No two elements share memory: every value written reads back.
    for (uint32_t y = 0; y <= 64; ++y)
        for (uint32_t x = 0; x <= 64; ++x)
            ASSERT_EQ(float(x + 1000 * y), At(MapGridElement(&grid, x, y))) << x << " " << y;
    MapGridFree(&grid);
}

TEST(MapGrid, StripsOfManyPagesSpillIntoTheNextPage) {
    // A storage page holds 32 strips. With 40 pages across and 33 down, both the row strips and
    // the column strips need more than one.
    const uint32_t dims[2] = {32 * 40, 32 * 33};
    MapGrid grid;
    MapGridInit(&grid, dims, 1);
    const uint32_t rows[] = {0, 31, 32, dims[1] - 1, dims[1]};
    const uint32_t columns[] = {0, 31, 32, 32 * 32, dims[0] - 1, dims[0]};
    // The byte wraps at 256, but neighbours differ by 7 across and 13 down, so a slip of one
    // element shows.
    auto value = [](uint32_t x, uint32_t y) { return uint8_t(x * 7 + y * 13 + 1); };
    std::vector<std::pair<uint32_t, uint32_t>> cells;
    // Whole rows and columns along page borders and map edges stand in for all 1.35 million
    // elements. Cells where they cross are listed twice, with the same value each time.
    for (uint32_t y : rows)
        for (uint32_t x = 0; x <= dims[0]; ++x)
            cells.push_back({x, y});
    for (uint32_t x : columns)
        for (uint32_t y = 0; y <= dims[1]; ++y)
            cells.push_back({x, y});
    // All cells are written before any is read, so two that shared memory with different values
    // would be caught.
    for (const auto& [x, y] : cells)
        *MapGridElement(&grid, x, y) = value(x, y);
    for (const auto& [x, y] : cells)
        ASSERT_EQ(value(x, y), *MapGridElement(&grid, x, y)) << x << " " << y;
    MapGridFree(&grid);
}

TEST(MapGrid, IteratorWalksARectangleRowByRow) {
    const uint32_t dims[2] = {64, 64};
    MapGrid grid;
    MapGridInit(&grid, dims, 4);
    FillFloats(&grid);
    // The rectangle crosses page borders at x = 32 and y = 32, and its exclusive x1 of 65 takes in
    // the far edge at 64.
    const uint32_t x0 = 20, y0 = 30, x1 = 65, y1 = 35;
    MapGridIter iter;
    MapIterInit(&iter, &grid, x0, y0, x1, y1);
    for (uint32_t y = y0; y < y1; ++y) {
        for (uint32_t x = x0; x < x1; ++x) {
            ASSERT_EQ(float(x + 1000 * y), At(iter.cur)) << x << " " << y;
            ASSERT_EQ(x, MapIterCurrentX(&iter));
            if (y > 0) {
                // At y = 32 the element above lies in another page, as does the left one at x =
                // 32.
                ASSERT_EQ(float(x + 1000 * (y - 1)), At(MapIterAbove(&iter)));
            }
            if (x > 0) {
                ASSERT_EQ(float(x - 1 + 1000 * y), At(MapIterLeft(&iter)));
            }
            // The same call steps along a row and, after its last element, on to the start of the
            // next.
            MapIterNext(&iter);
        }
    }
    MapGridFree(&grid);
}

TEST(MapGrid, SeekPastThePageTableLandsAtTheOrigin) {
    const uint32_t dims[2] = {64, 64};
    MapGrid grid;
    MapGridInit(&grid, dims, 1);
    *MapGridElement(&grid, 0, 0) = 77;
    MapGridIter iter;
    MapIterInit(&iter, &grid, 0, 0, 65, 65);
    // Row 96 falls in page row 96 / 32 = 3, while the table has rows 0 to 2. Both coordinates go
    // back to 0, even though x = 5 was within range.
    MapIterSeek(&iter, 5, 96);
    EXPECT_EQ(0u, iter.x);
    EXPECT_EQ(0u, iter.y);
    EXPECT_EQ(77, *iter.cur);
    // With one byte an element, last is the final element of the run inside this page.
    EXPECT_EQ(iter.cur + 31, iter.last);
    MapIterSeek(&iter, 64, 64);
    EXPECT_EQ(64u, iter.x);
    // The far edge page is one element wide, so its run starts and ends at the same place.
    EXPECT_EQ(iter.cur, iter.last);
    MapGridFree(&grid);
}

TEST(TerrainMap, BoundsCoverEachChunksVertices) {
    // Two chunks side by side.
    const uint32_t dims[2] = {64, 32};
    TerrainMapMgr map;
    TerrainMapMgrInit(&map, dims);
    FillFloats(&map.heights);
    HeightGridComputeAllBounds(&map);
    EXPECT_EQ(0.0f, map.blockBounds[0].min);
    // The chunk's last vertex is (32, 32), which holds 32 + 1000 * 32 = 32032.
    EXPECT_EQ(32.0f + 32000.0f, map.blockBounds[0].max);
    // The second chunk starts on the column at x = 32 that the first one ends with.
    EXPECT_EQ(32.0f, map.blockBounds[1].min);
    EXPECT_EQ(64.0f + 32000.0f, map.blockBounds[1].max);
    const float world[4] = {100, -200, 100 + 6144, -200 + 3072};
    float box[6];
    TerrainGetChunkBounds(&map, world, 1, 0, box);
    // Chunk (1, 0) begins one chunk width right of the world's left edge and fills its full
    // height; the last two numbers are its least and greatest vertex values.
    const float expected[6] = {100 + 3072, -200, 100 + 6144, -200 + 3072, 32, 32064};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], box[i]) << i;
    TerrainMapMgrFree(&map);
}

TEST(TerrainMap, DefaultShadowsShareOneImage) {
    const uint32_t dims[2] = {64, 64};
    TerrainMapMgr map;
    TerrainMapMgrInit(&map, dims);
    ShadowStoreSetDefault(&map.shadows);
    ASSERT_EQ(4u, map.shadows.records.Count());
    // Two coded bytes for each of the 272 rows.
    EXPECT_EQ(544u, map.shadows.records[0].size);
    for (const TerrainShadowRecord& record : map.shadows.records) {
        // Compares pointers, not contents: the image must be shared, not copied for each chunk.
        EXPECT_EQ(map.shadows.records[0].data, record.data);
        EXPECT_EQ(map.shadows.records[0].size, record.size);
        for (uint32_t i = 0; i < TERRAIN_SHADOW_MASK_BYTES; ++i)
            ASSERT_EQ(0, record.mask[i]);
    }
    TerrainMapMgrFree(&map);
}

TEST(TerrainMap, ShadowRecordsMustFitTheirData) {
    const uint32_t dims[2] = {64, 32};
    TerrainShadowStore store;
    ShadowStoreInit(&store, dims);
    ShadowStoreSetDefault(&store);
    TArray<uint8_t> bytes;
    ShadowStoreWrite(&store, &bytes);
    ShadowStoreFree(&store);
    // Each record takes 676 bytes, so the second one's size word starts at offset 676.
    ASSERT_EQ(2u * (4 + 544 + 128), bytes.Count());

    // Cut anywhere, or the second size raised past the end (also by a wrapping amount): refused.
    std::vector<std::vector<uint8_t>> bad;
    // The cuts fall before and inside the first size word, right after it, inside the first mask,
    // between the records, after the second size word, and one byte before the end.
    for (uint32_t cut : {0u, 3u, 4u, 600u, 676u, 680u, 1351u})
        bad.emplace_back(bytes.Ptr(), bytes.Ptr() + cut);
    // 545 is one byte too long; 0xFFFFFF80 plus the 4 size bytes and 128 mask bytes is 2^32 + 4,
    // which would look tiny in 32 bits.
    for (uint32_t size : {545u, 0xFFFFFFFFu, 0xFFFFFF80u}) {
        std::vector<uint8_t> raised(bytes.Ptr(), bytes.Ptr() + bytes.Count());
        std::memcpy(raised.data() + 676, &size, 4);
        bad.push_back(raised);
    }
    for (const std::vector<uint8_t>& data : bad) {
        // Each input gets a new store, so nothing read from the previous one carries over.
        ShadowStoreInit(&store, dims);
        const uint8_t* cursor = data.data();
        EXPECT_FALSE(ShadowStoreRead(&store, &cursor, data.data() + data.size())) << data.size();
        ShadowStoreFree(&store);
    }
    ShadowStoreInit(&store, dims);
    const uint8_t* cursor = bytes.Ptr();
    EXPECT_TRUE(ShadowStoreRead(&store, &cursor, bytes.Ptr() + bytes.Count()));
    // The cursor ends exactly past the last mask, where a caller would go on reading.
    EXPECT_EQ(bytes.Ptr() + bytes.Count(), cursor);
    ShadowStoreFree(&store);
}

TEST(TerrainMap, VariationsComeInBlocksOfAChunk) {
    const uint32_t dims[2] = {64, 32};
    TerrainMapMgr map;
    TerrainMapMgrInit(&map, dims);
    std::vector<uint8_t> data(64 * 32 / 4);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 37);
    const uint8_t* cursor = data.data();
    // One byte short of the 512 needed; the cursor must stay put so that the full read below can
    // start from it.
    EXPECT_FALSE(VariationGridRead(&map.variations, &cursor, data.data() + data.size() - 1));
    EXPECT_EQ(data.data(), cursor);
    ASSERT_TRUE(VariationGridRead(&map.variations, &cursor, data.data() + data.size()));
    // Tile (37, 2) is in the second block, its row 2, byte 1 of the row, bits 2 and 3.
    EXPECT_EQ((data[256 + 2 * 8 + 1] >> 2) & 3u, VariationGet(&map.variations, 37, 2));
    // Tile (0, 3) is in the first block, where rows take 8 bytes, in the lowest two bits of byte
    // 24.
    EXPECT_EQ(data[3 * 8] & 3u, VariationGet(&map.variations, 0, 3));
    TerrainMapMgrFree(&map);
}

TEST(MapRect, IntersectionTakesTheInnerEdges) {
    MapRect out;
    RectIntersect(&out, {0, 0, 10, 10}, {5, -5, 20, 8});
    EXPECT_EQ(5, out.x0);
    EXPECT_EQ(0, out.y0);
    EXPECT_EQ(10, out.x1);
    EXPECT_EQ(8, out.y1);
    RectIntersect(&out, {0, 0, 1, 1}, {2, 2, 3, 3});
    // Rectangles that do not meet give crossed edges, so callers can detect an empty result by x1
    // <= x0.
    EXPECT_LE(out.x1, out.x0);
}
