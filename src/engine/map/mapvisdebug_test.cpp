// The visibility debug view: the picture darkens hidden blocks once per clear level, shows ground
// below the reflection height as water, and the boxes around the camera take the colours of the
// rays' answer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/map/mapvis_test.h"
#include "engine/map/mapvisint.h"

namespace {

const float DEBUG_TEST_CENTRE = 38400.0f;  // the middle of a 25-chunk map, on a block corner
const uint32_t DEBUG_TEST_CAMERA_BLOCK = 200;

uint32_t DebugTestUpdate(float reflectZ) {
    uint32_t changed = 0, anyReflect = 0;
    MapVisUpdate(DEBUG_TEST_CENTRE, DEBUG_TEST_CENTRE, -300.0f, reflectZ, &changed, &anyReflect);
    MapVisDebugUpdate();
    return changed;
}

bool DebugTestLevelBit(uint32_t level, uint32_t x, uint32_t y) {
    return VisTestBit(MapGetVisLevel(MAP_VIS_NORMAL, level, nullptr), ((MAP_CX >> level) + 31) / 32, x, y);
}

}  // namespace

TEST(MapVisDebug, DimmingKeepsTheHueAndDarkens) {
    EXPECT_EQ(IMapVisDebugDim(0xFFFF), 0x7BEF);  // (15, 31, 15)
    EXPECT_EQ(IMapVisDebugDim(0xF800), 0x38E3);  // red (31, 0, 0) to (7, 7, 3)
    EXPECT_EQ(IMapVisDebugDim(0x001F), 0x18E7);  // blue (0, 0, 31) to (3, 7, 7)
    EXPECT_EQ(IMapVisDebugDim(0), 0);
}

TEST(MapVisDebug, HiddenBlocksDarkenOncePerClearLevelAndLowGroundShowsAsWater) {
    CVisTestMap map(25);
    TArray<HGrModel> models;
    MapVisDebugAddQuad(&models);
    MapVisDebugAddLines(&models);
    EXPECT_EQ(models.Count(), 0u);
    // A view of about 20 blocks around the camera: the rest of the window is cut at level 0.
    CVisTestMap::LookDown(DEBUG_TEST_CENTRE, DEBUG_TEST_CENTRE, 4000.0f);
    DebugTestUpdate(-150.0f);
    const uint16_t* image = MapVisDebugTestImage();
    ASSERT_NE(image, nullptr);
    // A map without a terrain chunk has flat ground 100 units up: below a reflection height 150
    // up it shows as water.
    const uint16_t water = image[DEBUG_TEST_CAMERA_BLOCK * MAP_VIS_DEBUG_SIDE + DEBUG_TEST_CAMERA_BLOCK];
    EXPECT_EQ(water, 0x3391);
    uint32_t counts[3] = {};
    for (uint32_t y = 0; y < MAP_VIS_DEBUG_SIDE; ++y) {
        for (uint32_t x = 0; x < MAP_VIS_DEBUG_SIDE; ++x) {
            uint32_t clear = !DebugTestLevelBit(0, x, y) + !DebugTestLevelBit(4, x >> 4, y >> 4);
            uint16_t expected = water;
            for (uint32_t i = 0; i < clear; ++i)
                expected = IMapVisDebugDim(expected);
            ASSERT_EQ(image[y * MAP_VIS_DEBUG_SIDE + x], expected) << x << "," << y;
            ++counts[clear];
        }
    }
    EXPECT_GT(counts[0], 100u);
    EXPECT_GT(counts[1], 100u);
    EXPECT_GT(counts[2], 10000u);
    // Above the ground the reflection height shows the ground instead.
    DebugTestUpdate(0.0f);
    EXPECT_NE(MapVisDebugTestImage()[DEBUG_TEST_CAMERA_BLOCK * MAP_VIS_DEBUG_SIDE + DEBUG_TEST_CAMERA_BLOCK], 0x3391);
    MapVisDebugAddQuad(&models);
    MapVisDebugAddLines(&models);
    EXPECT_EQ(models.Count(), 2u);
    MapVisDebugDestroy();
    EXPECT_EQ(MapVisDebugTestImage(), nullptr);
}

TEST(MapVisDebug, BoxesAroundTheCameraTakeTheRaysColours) {
    CVisTestMap map(25);
    // A wall 1000 units high across the map, eight blocks north of the camera.
    const uint32_t wallRow = 2 * (DEBUG_TEST_CAMERA_BLOCK - 8);
    for (uint32_t y = wallRow; y <= wallRow + 2; ++y)
        for (uint32_t x = 0; x < g_visTestHeightsWidth; ++x)
            g_visTestHeights[size_t(y) * g_visTestHeightsWidth + x] = -1000.0f;
    CVisTestMap::LookDown(DEBUG_TEST_CENTRE, DEBUG_TEST_CENTRE, 200000.0f);
    DebugTestUpdate(0.0f);
    uint32_t count = 0;
    const MapVisDebugVertex* lines = MapVisDebugTestLines(&count);
    ASSERT_NE(lines, nullptr);
    // 32 x 32 blocks of 12 edges of three vertices.
    ASSERT_EQ(count, 32u * 32u * 36u);
    const uint32_t* raw = MapVisTestGetRaw(MAP_VIS_NORMAL);
    uint32_t colours[3] = {};
    for (uint32_t box = 0; box < count / 36; ++box) {
        const MapVisDebugVertex* v = lines + 36 * box;
        float x = v[0].position[0], y = v[0].position[1];
        for (uint32_t k = 1; k < 36; ++k) {
            x = std::fmin(x, v[k].position[0]);
            y = std::fmax(y, v[k].position[1]);
            ASSERT_EQ(v[k].color, v[0].color);
        }
        // The window is the map: block (i, j) spans x from 192 i and y down from the top edge.
        const uint32_t i = uint32_t(std::lround(x / 192.0f));
        const uint32_t j = uint32_t(std::lround((25 * 3072.0f - y) / 192.0f));
        const bool seen = VisTestBit(raw, MAP_CX_DWORDS, i, j);
        if (i == DEBUG_TEST_CAMERA_BLOCK && j == DEBUG_TEST_CAMERA_BLOCK) {
            EXPECT_EQ(v[0].color, 0xFF0000FFu);
            ++colours[2];
        } else {
            EXPECT_EQ(v[0].color, seen ? 0xFF00FF00u : 0xFFFF0000u) << i << "," << j;
            ++colours[seen ? 0 : 1];
        }
    }
    EXPECT_EQ(colours[2], 1u);
    EXPECT_GT(colours[0], 100u);
    EXPECT_GT(colours[1], 100u);
    MapVisDebugDestroy();
}

TEST(MapVisDebug, BlocksOffTheMapGetNoBoxes) {
    CVisTestMap map(25);
    CVisTestMap::LookDown(100.0f, DEBUG_TEST_CENTRE, 200000.0f);
    uint32_t changed = 0, anyReflect = 0;
    // At the map's left edge the window reaches 12 chunks past it: the 16 columns of blocks left
    // of the camera's lie off the map.
    MapVisUpdate(100.0f, DEBUG_TEST_CENTRE, -300.0f, 0.0f, &changed, &anyReflect);
    MapVisDebugUpdate();
    uint32_t count = 0;
    const MapVisDebugVertex* lines = MapVisDebugTestLines(&count);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(count, 16u * 32u * 36u);
    for (uint32_t i = 0; i < count; ++i) {
        for (float coordinate : lines[i].position)
            ASSERT_TRUE(std::isfinite(coordinate) && std::fabs(coordinate) < 1e6f) << i;
    }
    MapVisDebugDestroy();
}
