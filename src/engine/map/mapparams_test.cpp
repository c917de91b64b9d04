/*
 * Checks how map parameters come out of a world size and out of a payload: the rectangle, the
 * level and its flag, the material mode and the keys. Payloads are built by TestParamsPayload and
 * pass through LoadPayload, which supplies a file name where the keys do not matter. The material
 * mode is kept by the model code rather than in MapParams, so it outlives a test; the test that
 * reads it applies a mode before each look.
 */
#include "engine/map/mapparams.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/map/maptest_test.h"
#include "engine/model/model.h"
#include "testkit/death.h"

namespace {

// Chunks are split by integer division, with the odd one going to the positive side. A width of
// 9216 is 3 chunks, 3 / 2 = 1 to the left, so x runs from -3072 to 6144. A side of one chunk has 1
// / 2 = 0 before the origin and starts at minus zero, which compares equal to 0.
TEST(MapParams, InitCentresWholeChunksOnTheOrigin) {
    struct Case {
        MapWorldSize size;
        MapRect rect;
    } cases[] = {
        {{6144, 6144}, {-3072, -3072, 3072, 3072}},
        {{9216, 3072}, {-3072, 0, 6144, 3072}},  // one chunk left of the origin, two right
        {{3072, 9216}, {0, -3072, 3072, 6144}},
    };
    for (const Case& c : cases) {
        MapParams params;
        MapParamsInit(&params, c.size);
        EXPECT_EQ(params.rect.x0, c.rect.x0);
        EXPECT_EQ(params.rect.y0, c.rect.y0);
        EXPECT_EQ(params.rect.x1, c.rect.x1);
        EXPECT_EQ(params.rect.y1, c.rect.y1);
        EXPECT_EQ(params.flags, 3u << 24 | MAP_FLAG_MATERIAL_VARIANT);
        EXPECT_EQ(params.dataKeys[0] | params.dataKeys[3], 0u);
    }
}

TEST(MapParamsDeathTest, InitNeedsWholeChunks) {
    MapParams params;
    // 6000 / 3072 is about 1.95 and rounds to 2 chunks, and 2 * 3072 is 6144, not 6000, so the
    // check on x fires.
    EXPECT_ASSERTION(MapParamsInit(&params, {6000, 6144}), "chunkDims.x * CHUNK_DIMS == dims.x");
}

// The name must not be empty, as the load asserts its first character.
bool LoadPayload(MapParams* params, const std::string& payload, const wchar_t* name = L"x") {
    return MapParamsLoad(params, name, uint32_t(payload.size()), payload.data());
}

// The level is read once, before the flags are changed: 0x00000001 has level 0 and gains 1 << 24,
// while its low bits stay.
TEST(MapParams, LevelZeroBecomesOneAndLevelsFromThreeGetTheVariantFlag) {
    struct Case {
        uint32_t flags;
        uint32_t expected;
    } cases[] = {
        {0x00000001, 0x01000001},
        {0x02000000, 0x02000000},
        {0x03000000, 0x03000020},
        {0x05000000, 0x05000020},
    };
    for (const Case& c : cases) {
        MapParams params;
        ASSERT_TRUE(LoadPayload(&params, TestParamsPayload(-3072, -3072, 3072, 3072, c.flags)));
        EXPECT_EQ(params.flags, c.expected);
    }
}

TEST(MapParams, MapsFromLevelThreeDrawTheModelsMaterialVariant) {
    const struct {
        uint32_t flags;
        uint32_t mode;
    } cases[] = {{0x02000000, 0}, {0x03000000, 1}, {0x05000000, 1}, {0x00000000, 0}};
    for (const auto& c : cases) {
        MapParams params;
        ASSERT_TRUE(LoadPayload(&params, TestParamsPayload(-3072, -3072, 3072, 3072, c.flags)));
        MapParamsApplyMaterialMode(params);
        EXPECT_EQ(ModelGetMaterialMode(), c.mode) << c.flags;
    }
    // Mode 1 is applied first so that the reset has something to undo; the last case above leaves
    // mode 0.
    MapParamsApplyMaterialMode({{-3072, -3072, 3072, 3072}, 0x03000000, {}});
    MapResetMaterialMode();
    EXPECT_EQ(ModelGetMaterialMode(), 0u);
}

TEST(MapParams, KeysAreUnmaskedWithTheFileName) {
    const uint32_t stored[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    std::string payload = TestParamsPayload(-3072, -3072, 3072, 3072, 0, stored);
    MapParams a, b, c;
    ASSERT_TRUE(LoadPayload(&a, payload, L"one"));
    ASSERT_TRUE(LoadPayload(&b, payload, L"two"));
    ASSERT_TRUE(LoadPayload(&c, payload, L"one"));
    EXPECT_NE(a.dataKeys[0], b.dataKeys[0]);
    EXPECT_EQ(a.dataKeys[0], c.dataKeys[0]);
    // One mask over all four words.
    EXPECT_EQ(a.dataKeys[0] ^ a.dataKeys[1], stored[0] ^ stored[1]);
}

// A payload needs 5 header bytes and 36 body bytes. Cut to 40 it is one byte short, while a byte
// past the 41 is ignored.
TEST(MapParams, RefusesPayloadsAndRectanglesAMapCannotHave) {
    std::string good = TestParamsPayload(-3072, -3072, 3072, 3072, 0);
    std::string wrongVersion = good;
    wrongVersion[4] = 3;
    const float inf = INFINITY;
    struct Case {
        std::string payload;
        bool accepted;
    } cases[] = {
        {good, true},
        {good.substr(0, 16), false},
        {good.substr(0, 40), false},
        {good + "x", true},
        {wrongVersion, false},
        {TestParamsPayload(-3000, -3072, 3072, 3072, 0), false},     // not whole chunks
        {TestParamsPayload(3072, -3072, 3072, 3072, 0), false},      // empty
        {TestParamsPayload(0, 0, 127 * 3072, 3072, 0), true},        // the widest the partitions allow
        {TestParamsPayload(0, 0, 128 * 3072, 3072, 0), false},
        {TestParamsPayload(0, 0, inf, 3072, 0), false},
        {TestParamsPayload(0, NAN, 3072, 3072, 0), false},
    };
    for (const Case& c : cases) {
        MapParams params;
        EXPECT_EQ(LoadPayload(&params, c.payload), c.accepted) << c.payload.size();
    }
}

}  // namespace
