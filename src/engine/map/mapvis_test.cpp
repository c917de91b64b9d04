// The visibility levels: what the rays mark on simple grounds, when they are recast, the view's
// cut and the reduced levels.
#include "engine/map/mapvis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/map/mapvis_test.h"

namespace {

const float VIS_TEST_CENTRE = 38400.0f;  // the middle of a 25-chunk map, on a block corner
// Index of the last row and column, part of the outer ring that is never marked.
const uint32_t VIS_TEST_LAST = 399;

// Counts only the 400 real columns and leaves out the 16 padding bits of each row.
uint32_t CountVisBits(const uint32_t* raw) {
    uint32_t count = 0;
    for (uint32_t y = 0; y < MAP_CY; ++y)
        for (uint32_t x = 0; x < MAP_CX; ++x)
            count += VisTestBit(raw, MAP_CX_DWORDS, x, y);
    return count;
}

// Covers blocks 1 to 398 on both axes, leaving out the ring.
bool VisInteriorAllSet(const uint32_t* raw) {
    for (uint32_t y = 1; y < VIS_TEST_LAST; ++y)
        for (uint32_t x = 1; x < VIS_TEST_LAST; ++x)
            if (!VisTestBit(raw, MAP_CX_DWORDS, x, y))
                return false;
    return true;
}

void VisUpdate(float x, float y, float z, float reflectZ, uint32_t* changed, uint32_t* anyReflect) {
    MapVisUpdate(x, y, z, reflectZ, changed, anyReflect);
}

}  // namespace

// Ground and reflection plane both lie at 0, so a line that reaches the ground has also come down
// to the plane, and both kinds mark the same blocks.
TEST(MapVis, FlatGroundHidesNothingAndReflectsEverythingAtTheWaterline) {
    CVisTestMap map(25);
    CVisTestMap::LookDown(VIS_TEST_CENTRE, VIS_TEST_CENTRE, 200000.0f);
    uint32_t changed = 0, anyReflect = 0;
    VisUpdate(VIS_TEST_CENTRE, VIS_TEST_CENTRE, -300.0f, 0.0f, &changed, &anyReflect);
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(anyReflect, 1u);
    // The window is the map: every block but the outer ring, which stops the rays unmarked.
    EXPECT_TRUE(VisInteriorAllSet(MapVisTestGetRaw(MAP_VIS_NORMAL)));
    EXPECT_TRUE(VisInteriorAllSet(MapVisTestGetRaw(MAP_VIS_REFLECT)));
    // The interior is already known to be set, so an exact count of 398 x 398 proves that no ring
    // block is.
    EXPECT_EQ(CountVisBits(MapVisTestGetRaw(MAP_VIS_NORMAL)), 398u * 398u);
}

// Heights of 700 lie below zero and are cut to 0 when a chunk is summarised, so the result must
// match flat ground at 0.
TEST(MapVis, GroundBelowTheZeroPlaneCountsAsThePlane) {
    CVisTestMap map(25, 700.0f);
    CVisTestMap::LookDown(VIS_TEST_CENTRE, VIS_TEST_CENTRE, 200000.0f);
    uint32_t changed = 0, anyReflect = 0;
    VisUpdate(VIS_TEST_CENTRE, VIS_TEST_CENTRE, -300.0f, 0.0f, &changed, &anyReflect);
    EXPECT_TRUE(VisInteriorAllSet(MapVisTestGetRaw(MAP_VIS_NORMAL)));
    EXPECT_TRUE(VisInteriorAllSet(MapVisTestGetRaw(MAP_VIS_REFLECT)));
}

// The plane at 10 lies under ground at 0, and lines end at the ground before they can reach it.
TEST(MapVis, AReflectionPlaneBelowEveryLineLeavesTheReflectKindClear) {
    CVisTestMap map(25);
    CVisTestMap::LookDown(VIS_TEST_CENTRE, VIS_TEST_CENTRE, 200000.0f);
    // anyReflect starts at 1, so reading 0 afterwards shows that the update wrote it.
    uint32_t changed = 0, anyReflect = 1;
    VisUpdate(VIS_TEST_CENTRE, VIS_TEST_CENTRE, -300.0f, 10.0f, &changed, &anyReflect);
    EXPECT_EQ(anyReflect, 0u);
    EXPECT_EQ(CountVisBits(MapVisTestGetRaw(MAP_VIS_REFLECT)), 0u);
    EXPECT_TRUE(VisInteriorAllSet(MapVisTestGetRaw(MAP_VIS_NORMAL)));
}

TEST(MapVis, AWallHidesTheGroundBehindIt) {
    // Block b reads samples 2b to 2b + 2, so samples 440 to 442 fill block 220. The shared edge
    // samples raise blocks 219 and 221 as well.
    CVisTestMap map(25);
    // A wall 2000 high across the whole map, 20 blocks right of the camera.
    const uint32_t wallColumn = 2 * (200 + 20);
    for (uint32_t y = 0; y < g_visTestHeightsWidth; ++y)
        for (uint32_t x = wallColumn; x <= wallColumn + 2; ++x)
            g_visTestHeights[size_t(y) * g_visTestHeightsWidth + x] = -2000.0f;
    CVisTestMap::LookDown(VIS_TEST_CENTRE, VIS_TEST_CENTRE, 200000.0f);
    uint32_t changed = 0, anyReflect = 0;
    // 96 units right of and below the centre is the middle of block (200, 200), so row 200 looks
    // straight at the wall.
    VisUpdate(VIS_TEST_CENTRE + 96.0f, VIS_TEST_CENTRE - 96.0f, -100.0f, 0.0f, &changed, &anyReflect);
    const uint32_t* raw = MapVisTestGetRaw(MAP_VIS_NORMAL);
    EXPECT_TRUE(VisTestBit(raw, MAP_CX_DWORDS, 219, 200));
    EXPECT_TRUE(VisTestBit(raw, MAP_CX_DWORDS, 220, 200));  // the wall itself
    // The check starts some blocks past the wall and stops short of the ring, which is unmarked in
    // any case.
    for (uint32_t x = 230; x < VIS_TEST_LAST; ++x)
        EXPECT_FALSE(VisTestBit(raw, MAP_CX_DWORDS, x, 200)) << x;
    EXPECT_TRUE(VisTestBit(raw, MAP_CX_DWORDS, 100, 200));  // the other side is open
}

// The cases run in order on one state, so each expectation depends on the cast that the earlier
// ones left behind.
TEST(MapVis, RaysAreReusedUntilTheCameraChangesBlockOrRisesFiftyUnits) {
    CVisTestMap map(25);
    CVisTestMap::LookDown(VIS_TEST_CENTRE, VIS_TEST_CENTRE, 200000.0f);
    uint32_t changed = 0, anyReflect = 0;
    // Ten units off the corner puts the camera clearly inside block 200 on both axes. This cast
    // stores an eye height of -350, the limit for the cases below.
    VisUpdate(VIS_TEST_CENTRE + 10, VIS_TEST_CENTRE - 10, -300.0f, 0.0f, &changed, &anyReflect);
    ASSERT_EQ(changed, 1u);
    // With dx = 50 the camera is at 38460, still in block 200, which ends at 38592; with dx = 250
    // it is at 38660, in block 201. The cast at -351 moves the limit to -401, so the later cases
    // at that height recast only for the plane or the block.
    struct {
        float dx, z, reflectZ;
        uint32_t changed;
    } const cases[] = {
        {0, -300.0f, 0.0f, 0},    // same place
        {50, -200.0f, 0.0f, 0},   // sinks within the block
        {50, -349.0f, 0.0f, 0},   // rises less than 50 above where it was cast
        {50, -351.0f, 0.0f, 1},   // rises above the cast point
        {50, -351.0f, -5.0f, 1},  // the reflection height moves
        {250, -351.0f, -5.0f, 1},  // the next block
        {250, -351.0f, -5.0f, 0},
    };
    for (const auto& c : cases) {
        VisUpdate(VIS_TEST_CENTRE + 10 + c.dx, VIS_TEST_CENTRE - 10, c.z, c.reflectZ, &changed, &anyReflect);
        EXPECT_EQ(changed, c.changed) << c.dx << " " << c.z;
    }
}

// On flat ground the rays mark the whole interior, so whatever is missing from level 0 was removed
// by the view's cut.
TEST(MapVis, LevelZeroKeepsOnlyTheBlocksTheViewCovers) {
    CVisTestMap map(25);
    // 9600 units is 50 blocks each way: world blocks 150 to 249 on both axes.
    CVisTestMap::LookDown(VIS_TEST_CENTRE, VIS_TEST_CENTRE, 9600.0f);
    uint32_t changed = 0, anyReflect = 0;
    VisUpdate(VIS_TEST_CENTRE, VIS_TEST_CENTRE, -300.0f, 0.0f, &changed, &anyReflect);
    const uint32_t* level0 = MapGetVisLevel(MAP_VIS_NORMAL, 0, nullptr);
    for (uint32_t y = 0; y < MAP_CY; ++y) {
        // Runs over all 416 bits of a row, so the padding is checked to be clear as well.
        for (uint32_t x = 0; x < MAP_CX_DWORDS * 32; ++x) {
            // Row r of the window is world block row 399 - r.
            const bool inView = x >= 150 && x < 250 && (399 - y) >= 150 && (399 - y) < 250;
            ASSERT_EQ(VisTestBit(level0, MAP_CX_DWORDS, x, y), inView) << x << " " << y;
        }
    }
}

// The wall and the slanted perspective view give level 0 an uneven pattern, so a wrong pairing of
// rows or columns would show up in the reduced levels.
TEST(MapVis, EachReducedBitIsTheOrOfItsFourBlocksAndPaddingStaysClear) {
    CVisTestMap map(25);
    // Sample column 460 is the edge shared by blocks 229 and 230, so this single line of samples
    // raises both.
    const uint32_t wallColumn = 2 * 230;
    for (uint32_t y = 0; y < g_visTestHeightsWidth; ++y)
        g_visTestHeights[size_t(y) * g_visTestHeightsWidth + wallColumn] = -3000.0f;
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.1f, 30000.0f, 1.3f, GR_PERSPECTIVE_VERTICAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {VIS_TEST_CENTRE, VIS_TEST_CENTRE, -400.0f},
                      {VIS_TEST_CENTRE + 7000.0f, VIS_TEST_CENTRE + 3000.0f, 0.0f}, {0, 0, -1});
    uint32_t changed = 0, anyReflect = 0;
    // The plane at -20 is above the ground at 0, so descending lines cross it and the reflect kind
    // gets marks to reduce.
    VisUpdate(VIS_TEST_CENTRE + 500, VIS_TEST_CENTRE + 700, -350.0f, -20.0f, &changed, &anyReflect);
    for (uint32_t visType = 0; visType < MAP_VIS_TYPES; ++visType) {
        for (uint32_t level = 1; level < MAP_VIS_MIP_LEVELS; ++level) {
            const uint32_t* below = MapGetVisLevel(visType, level - 1, nullptr);
            const uint32_t* term = nullptr;
            const uint32_t* words = MapGetVisLevel(visType, level, &term);
            const uint32_t perRow = ((MAP_CX >> level) + 31) / 32;
            const uint32_t perRowBelow = ((MAP_CX >> (level - 1)) + 31) / 32;
            // The end pointer must agree with the rounded-up row size: level 1 has 7 words times
            // 200 rows, 1400 in all.
            ASSERT_EQ(size_t(term - words), size_t(perRow) * (MAP_CY >> level));
            uint32_t setBits = 0;
            for (uint32_t y = 0; y < (MAP_CY >> level); ++y) {
                // Goes past the level's real columns into the padding, where `expected` stays
                // false.
                for (uint32_t x = 0; x < perRow * 32; ++x) {
                    bool expected = false;
                    if (x < (MAP_CX >> level))
                        for (uint32_t k = 0; k < 4; ++k)
                            expected |= VisTestBit(below, perRowBelow, 2 * x + k % 2, 2 * y + k / 2);
                    ASSERT_EQ(VisTestBit(words, perRow, x, y), expected) << visType << level << " " << x << " " << y;
                    setBits += expected;
                }
            }
            // Without a set bit the comparison would also pass on empty levels.
            EXPECT_GT(setBits, 0u);
        }
    }
}

// The map is 4 chunks or 64 blocks wide. The camera is on tile 31 both from the left and from the
// top, in chunk 0, so the window starts at tile -384 and most of it lies off the map.
TEST(MapVis, WindowsPastTheMapEdgeMarkOnlyWhereDescendingLinesLeaveIt) {
    CVisTestMap map(4);
    CVisTestMap::LookDown(3000.0f, 9288.0f, 200000.0f);
    uint32_t changed = 0, anyReflect = 0;
    VisUpdate(3000.0f, 9288.0f, -300.0f, 10.0f, &changed, &anyReflect);
    // Chunk 0 of the map is chunk 12 of the window: the map is window blocks 192 to 255.
    const uint32_t* normal = MapVisTestGetRaw(MAP_VIS_NORMAL);
    const uint32_t* reflect = MapVisTestGetRaw(MAP_VIS_REFLECT);
    uint32_t outsideReflect = 0;
    for (uint32_t y = 0; y < MAP_CY; ++y) {
        for (uint32_t x = 0; x < MAP_CX; ++x) {
            const bool inside = x >= 192 && x < 256 && y >= 192 && y < 256;
            // Directly seen marks must fill the map exactly and stop at its edge.
            EXPECT_EQ(VisTestBit(normal, MAP_CX_DWORDS, x, y), inside) << x << " " << y;
            if (!inside && VisTestBit(reflect, MAP_CX_DWORDS, x, y)) {
                ++outsideReflect;
                // Only the first block off the map.
                EXPECT_TRUE(x == 191 || x == 256 || y == 191 || y == 256) << x << " " << y;
            } else {
                // Lines over the map stay above a reflection plane below the ground.
                EXPECT_FALSE(VisTestBit(reflect, MAP_CX_DWORDS, x, y)) << x << " " << y;
            }
        }
    }
    // The map has 4 sides of 64 blocks, so more than 240 marks means that nearly the whole border
    // was reached, not just a few spots.
    EXPECT_GT(outsideReflect, 4u * 60u);
}

// Needs no update first, since the fill works on the levels directly. Whole words are compared, so
// the padding bits must be set too.
TEST(MapVis, SetAllVisibleFillsEveryWordOfBothKinds) {
    CVisTestMap map(25);
    MapVisSetAllVisible();
    for (uint32_t visType = 0; visType < MAP_VIS_TYPES; ++visType) {
        for (uint32_t level = 0; level < MAP_VIS_MIP_LEVELS; ++level) {
            const uint32_t* term = nullptr;
            const uint32_t* words = MapGetVisLevel(visType, level, &term);
            for (; words < term; ++words)
                ASSERT_EQ(*words, ~0u);
        }
    }
}
