// The interim map services the terrain stands on: the grid walker and the record framing.
#include "engine/map/terrain/terrainmapinterim.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<uint32_t, uint32_t>> Walk(const Vec2& start, const Vec2& end) {
    const float rect[4] = {0, 0, 400, 400};
    CGridWalker walker;
    GridWalkerInit(&walker, rect, 4, 4);
    std::vector<std::pair<uint32_t, uint32_t>> cells;
    if (!GridWalkerStartRay(&walker, start, end))
        return cells;
    do
        cells.push_back({walker.column, walker.row});
    while (GridWalkerStep(&walker));
    return cells;
}

using Cells = std::vector<std::pair<uint32_t, uint32_t>>;

}  // namespace

TEST(GridWalker, VisitsTheCellsARayCrosses) {
    EXPECT_EQ((Cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}}), Walk({50, 350}, {350, 350}));
    EXPECT_EQ((Cells{{1, 1}}), Walk({120, 250}, {180, 220}));
    EXPECT_EQ((Cells{{2, 3}, {2, 2}}), Walk({250, -40}, {250, 150}));
    EXPECT_EQ(Cells{}, Walk({-50, -50}, {-10, 500}));
    // Through a corner the cell above or below comes first, never the one beside.
    EXPECT_EQ((Cells{{0, 3}, {0, 2}, {1, 2}}), Walk({50, 50}, {150, 150}));
    // The bottom border belongs to the last row.
    EXPECT_EQ((Cells{{1, 3}}), Walk({150, 0}, {150, 0}));
}

TEST(MapRecords, StrippedTagsHaveNoLength) {
    TArray<uint8_t> bytes;
    uint32_t lengthPos = 0;
    MsChunkWriteTag(MAP_STAGE_BLOAT, 7, 0, &lengthPos, &bytes);
    const uint8_t payload[3] = {1, 2, 3};
    bytes.AddRange(payload, 3);
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, &bytes);
    MsChunkWriteTag(MAP_STAGE_STRIP, 9, 0, nullptr, &bytes);
    ASSERT_EQ(9u, bytes.Count());
    const uint8_t* cursor = bytes.Ptr();
    uint32_t length = 0;
    EXPECT_TRUE(MsChunkReadTag(MAP_STAGE_BLOAT, &cursor, bytes.Ptr() + bytes.Count(), 7, &length));
    EXPECT_EQ(3u, length);
    cursor += length;
    EXPECT_FALSE(MsChunkReadTag(MAP_STAGE_STRIP, &cursor, bytes.Ptr() + bytes.Count(), 8, nullptr));
    EXPECT_EQ(bytes.Ptr() + bytes.Count(), cursor);
}
