// Environments: the chunk reader, the weights and the blend at the focus, fades and the mends of
// what a chunk can hold.
#include "engine/map/env.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/map/env_test.h"
#include "engine/map/envint.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// The map bounds handed to EnvBind, 12288 units square about the origin. The circles and polygons
// of these tests lie well inside it.
const MapRect ENV_TEST_RECT = {-6144, -6144, 6144, 6144};
const uint16_t ENV_ALL_ONE[8] = {1, 1, 1, 1, 1, 1, 1, 1};
const uint16_t ENV_HAZE_ONLY[8] = {0, 0, 1, 0, 0, 0, 0, 0};

// Builds the payload, imports it and binds the result to the test rectangle. The result is null
// when the import refuses the chunk, so callers assert on it before use, and they release it with
// EnvDestroy. The payload string dies on return while the environment lives on, so the tests also
// depend on the import keeping no pointer into it.
Environment* EnvTestLoad(const EnvTestChunk& chunk, const wchar_t* names = ENV_TEST_NAMES) {
    std::string payload = EnvTestPayload(chunk);
    Environment* env = EnvDataImport(uint32_t(payload.size()), payload.data(), names);
    if (env)
        EnvBind(env, ENV_TEST_RECT, nullptr, nullptr);
    return env;
}

// A payload whose global haze runs from start 1000 (entry 0) and one haze-only circle of entry 1.
EnvTestChunk EnvTestCircle(int32_t x, uint32_t inner, uint32_t outer) {
    EnvTestChunk chunk;
    // The third index picks from the haze table, and the zeros leave the other blocks undefined.
    // Entry 1 is also the global environment's haze, so a test that needs the circle to look
    // different overwrites its record after loading.
    chunk.placed.push_back({{0, 0, 1, 0, 0, 0, 0, 0}, x, 0, inner, outer});
    return chunk;
}

// Runs one 16 ms update with the focus at (x, y), ground level and a view along x. The blend is
// read from env->current afterwards.
void EnvTestUpdateAt(Environment* env, float x, float y) {
    EnvUpdate(env, nullptr, 0.016f, {x, y, 0}, {1, 0, 0});
}

}  // namespace

TEST(Env, ImportConvertsTheTablesOfMinorVersionsZeroAndOne) {
    // Minor version 0 has no haze offset byte in its sky entries. Reading both versions shows that
    // the reader skips that byte at the right place, since otherwise every table after the sky
    // would be misread.
    for (uint16_t minor : {0, 1}) {
        EnvTestChunk chunk;
        chunk.minor = minor;
        Environment* env = EnvTestLoad(chunk);
        ASSERT_NE(env, nullptr) << minor;
        const EnvRecord& g = env->envGlobal.record;
        // The global environment takes entry 1 of every table, so all its blocks count as defined.
        EXPECT_EQ(g.blockFlags, ENV_BLOCK_ALL);
        EXPECT_FLOAT_EQ(g.cloudOpacity, 0.5f);
        EXPECT_FLOAT_EQ(g.cloudHeight, 2000.0f);
        // The byte 16 maps to 16 * 15 / 256 + 1 = 1.9375, so a byte of 0 would give a scale of 1.
        EXPECT_FLOAT_EQ(g.cloudTexScale, 16 * 15 / 256.0f + 1);
        EXPECT_STREQ(g.cloudTexture, L"cloud.dds");
        EXPECT_STREQ(g.extraName, L"sky.dds");
        EXPECT_EQ(g.skyRamp, g.cloudTexture);  // one pooled copy per name
        EXPECT_EQ(g.skyAlpha, g.extraName);
        // The default skyClouds index 0xFFFF stands for no name and becomes a null pointer.
        EXPECT_EQ(g.skyClouds, nullptr);
        // The scrolls are 16-bit values centred on 32768: (49152 - 32768) / 32768 = 0.5, and 16384
        // gives -0.5 in the same way.
        EXPECT_FLOAT_EQ(g.skyScroll1, 0.5f);
        EXPECT_FLOAT_EQ(g.skyScroll2, -0.5f);
        // With minor version 1 the byte 128 gives 128 / 256 = 0.5. Version 0 carries no byte, and
        // the field must then be 0.
        EXPECT_FLOAT_EQ(g.skyHazeOffset, minor ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(g.hazeStart, 3000.0f);
        EXPECT_FLOAT_EQ(g.hazeHeight0, -10.0f);
        EXPECT_EQ(g.waterType, 2u);
        EXPECT_EQ(g.waterFlags, 7u);
        EXPECT_FLOAT_EQ(g.waterParams[8], 9.0f);
        EXPECT_EQ(g.waterColor1.a, 8);
        EXPECT_FLOAT_EQ(g.sunAngle, 0.7853982f);
        // A pitch byte of 96 is 2.356 radians of a full turn, and the import takes one turn off:
        // 2.356 - 6.283 = -3.927.
        EXPECT_FLOAT_EQ(g.windPitch, 96 * 6.2831855f / 256 - 6.2831855f);  // -3.927
        EXPECT_NEAR(g.windPitch, -3.927f, 1e-3f);
        EXPECT_FLOAT_EQ(g.windSpeed, 200 * 1000.0f / 256);
        EnvDestroy(env);
    }
}

// Covers what follows the tables in a chunk: a plain circle without a tag, an environment shaped
// by polygons, and tags for both a placed and the global environment.
TEST(Env, PlacedEnvironmentsTagsAndPolygonsLoad) {
    EnvTestChunk chunk;
    chunk.placed.push_back({{0, 0, 0, 0, 0, 0, 0, 0}, 100, -200, 10, 20});
    chunk.placed.push_back({{1, 0, 1, 0, 0, 0, 1, 0}, 0, 0, 5, 0});
    // Tag 7 has the index 0xFFFF and so belongs to the global environment. Tag 8 belongs to placed
    // environment 1, and its flag makes that one a template.
    chunk.tags = {{7, 0xFFFF, 0}, {8, 1, 1}};
    chunk.withPolygons = true;
    chunk.polygons.push_back({3, 1, {0, 0, 30, 0, 0, 30}});
    // Names environment 1 again, so its single vertex joins the three above and the environment
    // ends with four.
    chunk.polygons.push_back({1, 1, {30, 30}});
    Environment* env = EnvTestLoad(chunk);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(env->envArray.Count(), 2u);
    const EnvRegion& circle = *env->envArray[0];
    // Index 0 in every table means that the circle defines no block of its own.
    EXPECT_EQ(circle.record.blockFlags, 0u);
    EXPECT_FLOAT_EQ(circle.record.centreY, -200.0f);
    // The radii are stored squared, 10 as 100 and 20 as 400, so a distance test needs no square
    // root.
    EXPECT_FLOAT_EQ(circle.record.innerRadiusSq, 100.0f);
    EXPECT_FLOAT_EQ(circle.record.outerRadiusSq, 400.0f);
    const EnvRegion& square = *env->envArray[1];
    EXPECT_EQ(square.record.blockFlags, ENV_BLOCK_CLOUDS | ENV_BLOCK_HAZE | ENV_BLOCK_WATER);
    EXPECT_EQ(square.vertices.Count(), 4u);
    EXPECT_FLOAT_EQ(square.record.centreX, 15.0f);
    // The polygon replaces the outer radius of the chunk, which was 0. From the centre (15, 15)
    // the corners lie at 15 * 15 + 15 * 15 = 450 squared. The inner radius 5 is kept, as 25.
    EXPECT_FLOAT_EQ(square.record.outerRadiusSq, 450.0f);
    EXPECT_FLOAT_EQ(square.record.innerRadiusSq, 25.0f);
    EXPECT_EQ(env->envGlobal.tag, env->tags.Find(7));
    EXPECT_EQ(square.tag->isTemplate, 1u);
    EXPECT_EQ(circle.tag, nullptr);
    EnvDestroy(env);

    EnvTestChunk bare;  // no tags, no polygon section
    env = EnvTestLoad(bare);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->tags.Head(), nullptr);
    EnvDestroy(env);
}

// Each case spoils a payload in one way and expects null from the import. The cases start from
// default or one-circle chunks and are spoiled by position below, so the assignments must stay in
// step with the order of the table.
TEST(Env, ImportRefusesEveryBrokenPayload) {
    struct {
        const char* what;
        EnvTestChunk chunk;
        size_t cut;
    } cases[] = {
        {"table index past its count", EnvTestCircle(0, 1, 2), 0},
        {"water type above 3", {}, 0},
        {"empty cloud table", {}, 0},
        {"tag past the placed environments", {}, 0},
        {"polygon of a missing environment", {}, 0},
        {"polygon of no vertex", {}, 0},
        {"polygon of two vertices", {}, 0},
        {"cut short", {}, 5},
    };
    // The tables hold entries 0 and 1, so index 2 is the first one out of range.
    cases[0].chunk.placed[0].indices[3] = 2;
    cases[1].chunk.waterType = 4;
    // With no cloud entry left, the global environment's own index 1 points past the table.
    cases[2].chunk.firstTableCount = 0;
    // The tag names placed environment 0 while the chunk places none.
    cases[3].chunk.tags = {{1, 0, 0}};
    cases[4].chunk = EnvTestCircle(0, 1, 2);
    cases[4].chunk.withPolygons = true;
    // One circle is placed, so index 0 is valid and index 1 is the first that is missing.
    cases[4].chunk.polygons = {{3, 1, {0, 0, 1, 0, 0, 1}}};
    cases[5].chunk = EnvTestCircle(0, 1, 2);
    cases[5].chunk.withPolygons = true;
    cases[5].chunk.polygons = {{0, 0, {}}};
    cases[6].chunk = EnvTestCircle(0, 1, 2);
    cases[6].chunk.withPolygons = true;
    // These two vertices are all the environment gets, too few to enclose an area. The
    // single-vertex polygon of the test above loads because it joins a triangle.
    cases[6].chunk.polygons = {{2, 0, {0, 0, 1, 0}}};
    for (const auto& c : cases) {
        std::string payload = EnvTestPayload(c.chunk);
        // Five bytes off the default payload remove the end tag, the whole empty tag table (three
        // bytes) and half of the placed table's count, so the reader runs out in the middle of a
        // number.
        payload.resize(payload.size() - c.cut);
        EXPECT_EQ(EnvDataImport(uint32_t(payload.size()), payload.data(), ENV_TEST_NAMES), nullptr) << c.what;
    }
    // Names past the list, a wrong magic, another version, no end tag.
    std::string payload = EnvTestPayload({});
    // The payload uses names 0 and 1, but this list holds one name before its closing empty
    // string.
    EXPECT_EQ(EnvDataImport(uint32_t(payload.size()), payload.data(), L"one\0"), nullptr);
    EXPECT_EQ(EnvDataImport(uint32_t(payload.size()), payload.data(), nullptr), nullptr);
    // The offsets hit the magic, the version after it and the end tag. Flipping one bit turns the
    // end tag 255 into 191, for example.
    for (size_t at : {size_t(0), size_t(4), payload.size() - 1}) {
        std::string bad = payload;
        bad[at] ^= 0x40;
        EXPECT_EQ(EnvDataImport(uint32_t(bad.size()), bad.data(), ENV_TEST_NAMES), nullptr) << at;
    }
    // The untouched payload loads, so the refusals above come from the changes made to it. This
    // environment was not bound, and it is released with IEnvFree.
    Environment* env = EnvDataImport(uint32_t(payload.size()), payload.data(), ENV_TEST_NAMES);
    ASSERT_NE(env, nullptr);
    IEnvFree(env);
}

// Checks EnvRegionWeight by itself and then the blend an update makes from it. The weight falls
// with the squared distance: (200² - 150²) / (200² - 100²) = 17500 / 30000 = 0.5833.
TEST(Env, ACircleBlendsByItsWeightOverTheGlobalEnvironment) {
    // Global haze start 3000 and blue 200, the circle's 1000 and 0.
    struct {
        const char* what;
        uint32_t inner, outer;
        float distance;
        float weight;
        float blended;  // the circle's share of the blend
    } const cases[] = {
        {"fall-off", 100, 200, 150, 0.58333333f, 0.58333333f},
        {"inside", 100, 200, 50, 1.0f, 1.0f},
        {"on the outer rim", 100, 200, 200, 0.0f, 0.0f},
        {"outside", 100, 200, 201, -1.0f, 0.0f},
        // Without a fall-off band the ratio would be 0 / 0.
        {"rim of equal radii", 100, 100, 100, 1.0f, 1.0f},
        // The partition files a circle without area in no cell: the focus never finds it.
        {"centre of radius 0", 0, 0, 0, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        Environment* env = EnvTestLoad(EnvTestCircle(0, c.inner, c.outer));
        ASSERT_NE(env, nullptr);
        // The loaded circle has the same haze as the global environment, so without these two
        // changes any weight would give the same blend.
        env->envArray[0]->record.hazeStart = 1000.0f;
        env->envArray[0]->record.hazeColor.b = 0;
        float weight = -1;
        // A table weight of -1 marks a point outside the circle, where the function must return
        // false. On the outer rim it returns true with weight 0.
        EXPECT_EQ(EnvRegionWeight(*env->envArray[0], c.distance, 0, &weight), c.weight >= 0) << c.what;
        if (c.weight >= 0) {
            EXPECT_NEAR(weight, c.weight, 1e-6f) << c.what;
        }
        EnvTestUpdateAt(env, c.distance, 0);
        const float w = c.blended;
        // The global environment fills whatever the circle leaves of one. At a weight of 0.5833
        // the start is 583.33 + 1250 = 1833.33, and blue is 0.41667 * 200 = 83.3, rounded to 83.
        EXPECT_NEAR(env->current.hazeStart, w * 1000.0f + (1 - w) * 3000.0f, 0.01f) << c.what;
        EXPECT_EQ(env->current.hazeColor.b, uint8_t(std::lrint((1 - w) * 200.0f))) << c.what;
        EnvDestroy(env);
    }
}

TEST(Env, WeightsAboveOneShareTheBlendAndUndefinedBlocksUseTheGlobalOnes) {
    EnvTestChunk chunk;
    chunk.placed.push_back({{0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 500, 600});  // defines nothing: global's haze
    chunk.placed.push_back({{0, 0, 0, 0, 0, 0, 0, 0}, 10, 0, 500, 600});
    chunk.placed[1].indices[2] = 0;
    chunk.placed[1].indices[1] = 1;
    Environment* env = EnvTestLoad(chunk);
    ASSERT_NE(env, nullptr);
    // An index of 0 clears the block's flag, yet the record still holds the values of entry 0.
    // Setting the flag by hand brings them into the blend.
    env->envArray[1]->record.blockFlags = ENV_BLOCK_HAZE;  // entry 0's haze, start 1000
    // At x = 5 the focus is inside both inner radii, so the weights are 1 and 1 and each is scaled
    // to 0.5. The first circle defines no haze and contributes the global start 3000, which makes
    // 1500 + 500 = 2000.
    EnvTestUpdateAt(env, 5, 0);
    EXPECT_FLOAT_EQ(env->current.hazeStart, 0.5f * 3000.0f + 0.5f * 1000.0f);
    EnvDestroy(env);
}

TEST(Env, TemplatesNeverBlendButFadeIntoOthers) {
    EnvTestChunk chunk = EnvTestCircle(0, 100, 200);
    chunk.placed.push_back({{0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 100, 200});
    chunk.placed[0].indices[2] = 0;  // haze of entry 0, start 1000, but a template
    chunk.placed[1].indices[2] = 1;
    chunk.placed[1].indices[0] = 0;
    // Tag 1 is the template circle, tag 2 the ordinary circle at the same place and tag 3 the
    // global environment.
    chunk.tags = {{1, 0, 1}, {2, 1, 0}, {3, 0xFFFF, 0}};
    Environment* env = EnvTestLoad(chunk);
    ASSERT_NE(env, nullptr);
    env->envArray[0]->record.blockFlags = ENV_BLOCK_HAZE;
    env->envArray[0]->record.hazeStart = 1000;
    EnvTestUpdateAt(env, 0, 0);
    // The focus is at the centre of both circles. If the template took part, the two weights of 1
    // would give a start of 2000 instead of 3000.
    EXPECT_FLOAT_EQ(env->current.hazeStart, 3000.0f);

    // The target tag comes first and the source tag second.
    EnvFade(env, 2, 1);  // the template's settings into tag 2, which keeps its own blockFlags
    EXPECT_FLOAT_EQ(env->envArray[1]->record.hazeStart, 1000.0f);
    EXPECT_EQ(env->envArray[1]->record.blockFlags, ENV_BLOCK_HAZE);
    EnvTestUpdateAt(env, 0, 0);
    EXPECT_FLOAT_EQ(env->current.hazeStart, 1000.0f);

    EnvFade(env, 99, 1);  // no such target: the global environment
    EXPECT_FLOAT_EQ(env->envGlobal.record.hazeStart, 1000.0f);
    EnvDestroy(env);
}

TEST(Env, FadesFromTagsThatNameNoPlacedEnvironmentAreLoggedAndChangeNothing) {
    EnvTestChunk chunk = EnvTestCircle(0, 100, 200);
    chunk.tags = {{1, 0, 0}, {3, 0xFFFF, 0}};
    Environment* env = EnvTestLoad(chunk);
    ASSERT_NE(env, nullptr);
    const float before = env->envArray[0]->record.hazeStart;
    // Tag 42 does not exist. Tag 3 exists but belongs to the global environment, which a fade
    // accepts as a target and not as a source.
    for (uint32_t source : {42u, 3u}) {
        // A fresh capture for each source keeps the message of one round from satisfying the check
        // of the next.
        CTestLogCapture log;
        EnvFade(env, 1, source);
        EXPECT_TRUE(log.Has(L"EnvFade() could not find tagged environment " + std::to_wstring(source)));
        EXPECT_EQ(env->envArray[0]->record.hazeStart, before);
    }
    CTestLogCapture log;
    // A fade of an environment into itself has a valid source, so it must log nothing.
    EnvFade(env, 1, 1);
    EXPECT_TRUE(log.Lines().empty());
    EnvDestroy(env);
}

TEST(Env, HazeScaleHasAFloorAndStretchesTheFarDistance) {
    Environment* env = EnvTestLoad({});
    ASSERT_NE(env, nullptr);
    struct {
        float scale, far;
    } const cases[] = {{0.05f, 900.0f}, {1.0f, 9000.0f}, {1.55f, 9000.0f * 2.05f}};
    for (const auto& c : cases) {
        EnvSetHazeScale(c.scale);
        EnvTestUpdateAt(env, 0, 0);
        EXPECT_FLOAT_EQ(EnvGetHazeFarDistance(env), c.far) << c.scale;
    }
    // The scale is set without naming an environment and outlives this one, so it is put back to 1
    // for the tests that follow.
    EnvSetHazeScale(1.0f);
    EnvDestroy(env);
}

// Key 2 is added twice and sums to 0.5, which puts it ahead of key 4 with 0.3 and drops the global
// key -1 with 0.2. The remaining 0.8 is scaled to one: 0.5 / 0.8 = 0.625 and 0.3 / 0.8 = 0.375.
TEST(EnvWeights, TheTwoStrongestAreShownScaledToOne) {
    EnvWeightList list;
    EnvWeightListAdd(&list, 4, 0.3f);
    EnvWeightListAdd(&list, -1, 0.2f);
    EnvWeightListAdd(&list, 2, 0.25f);
    EnvWeightListAdd(&list, 2, 0.25f);
    EnvWeightListSelect(&list);
    ASSERT_EQ(list.entries.Count(), 2u);
    EXPECT_EQ(list.entries[0].key, 2);
    EXPECT_FLOAT_EQ(list.entries[0].weight, 0.625f);
    EXPECT_EQ(list.entries[1].key, 4);
    EXPECT_FLOAT_EQ(list.entries[1].weight, 0.375f);
}

TEST(EnvWeights, AListEndingInTheGlobalKeyDiffersFromTheGlobalKeyAlone) {
    // Folded as k = (k << 8) | key, both lists give -1.
    EnvWeightList placed;
    EnvWeightListAdd(&placed, 3, 0.6f);
    EnvWeightListAdd(&placed, -1, 0.4f);
    TArray<int32_t> shown;
    shown.Add(-1);
    EXPECT_FALSE(EnvWeightListSameKeys(placed, shown));
    // Records the keys of the list as the ones now shown. The stale -1 has to be replaced rather
    // than added to, or the comparison below would fail.
    EnvWeightListKeepKeys(placed, &shown);
    EXPECT_TRUE(EnvWeightListSameKeys(placed, shown));
}

// Mutates one valid chunk in both minor versions. There are no expectations on values: a mutated
// chunk must either be refused or survive binding, updates and fades.
TEST(EnvFuzz, MutatedChunksAreRefusedOrBlendAndFade) {
    EnvTestChunk chunk = EnvTestCircle(50, 100, 300);
    chunk.placed.push_back({{1, 1, 1, 1, 1, 1, 1, 1}, -40, 30, 0, 0});
    chunk.tags = {{1, 0, 0}, {2, 1, 1}, {3, 0xFFFF, 0}};
    chunk.withPolygons = true;
    // Gives the second placed environment, whose radii are both 0, an area of its own.
    chunk.polygons = {{3, 1, {0, 0, 100, 0, 0, 100}}};
    EnvTestChunk old = chunk;
    old.minor = 0;
    TestFuzz({EnvTestPayload(chunk), EnvTestPayload(old)}, 0xE1A, 400, [](const uint8_t* data, size_t bytes) {
        Environment* env = EnvDataImport(uint32_t(bytes), data, ENV_TEST_NAMES);
        if (!env)
            return;
        EnvBind(env, ENV_TEST_RECT, nullptr, nullptr);
        // At y = 20 these points lie left of the triangle, on its edge, inside it and to its
        // right.
        for (float x : {-40.0f, 0.0f, 50.0f, 120.0f})
            EnvTestUpdateAt(env, x, 20.0f);
        // The first fade goes from a placed environment into the global one, the second from the
        // template into the circle.
        EnvFade(env, 3, 1);
        EnvFade(env, 1, 2);
        EnvTestUpdateAt(env, 10.0f, 10.0f);
        EnvDestroy(env);
    });
}

TEST(EnvLights, TheSunFollowsTheBlendAndTheFillLightTheViewer) {
    EnvTestChunk chunk = EnvTestCircle(0, 100, 200);
    chunk.placed[0].indices[3] = 1;  // lights of entry 1: the global's
    Environment* env = EnvTestLoad(chunk);
    ASSERT_NE(env, nullptr);
    const CIGrLight* sun = GrLightTestGet(env->lights.sun);
    const CIGrLight* fill = GrLightTestGet(env->lights.fill);
    // The colour is already set before the first update, as part of loading and binding. Index 2
    // is red and index 0 is blue.
    EXPECT_FLOAT_EQ(sun->m_color[2], 0.25f * 60 / 255);  // sunColor red 60, intensity 0.25
    // The sun angle of a quarter of pi puts equal parts, 0.7071, on x and z.
    EXPECT_NEAR(env->lights.sunDirection.x, 0.7071068f, 1e-6f);
    EXPECT_NEAR(env->lights.sunDirection.z, 0.7071068f, 1e-6f);

    // Only the second intensity differs inside the circle: only the second colour changes.
    env->envArray[0]->record.secondIntensity = 0.25f;
    EnvUpdate(env, nullptr, 0.016f, {0, 0, 0}, {1, 0, 0});
    EXPECT_FLOAT_EQ(sun->m_colorSecondary[0], 0.25f * 10 / 255);
    EXPECT_FLOAT_EQ(sun->m_color[2], 0.25f * 60 / 255);
    // Looking along x the fill turns about (0, -1, 0) (normalised by the fast table, to 1 %): -x
    // turned by 60 degrees.
    EXPECT_NEAR(env->lights.fillAxis.y, -1.0f, 0.01f);
    const GrVec3 turned = fill->m_position;
    // Turning (-1, 0, 0) by 60 degrees leaves -cos 60 = -0.5 on x and sin 60 = 0.866 on z. The
    // test leaves the sign of z open.
    EXPECT_NEAR(turned.x, -0.5f, 0.01f);
    EXPECT_NEAR(std::fabs(turned.z), 0.8660254f, 0.01f);
    // Straight down: the axis stays.
    EnvUpdate(env, nullptr, 0.016f, {0, 0, 0}, {0, 0, 1});
    EXPECT_NEAR(env->lights.fillAxis.y, -1.0f, 0.01f);
    EXPECT_TRUE(std::isfinite(fill->m_position.x));
    EXPECT_NEAR(std::fabs(fill->m_position.x), 0.8660254f, 0.01f);

    EnvSelectLightZone(env, 1);
    EXPECT_EQ(GrLightZoneGetCurrent(), IGrLightZoneGet(env->lights.zone1));
    // Zone 0 selects the default zone. Going back to it also means that no zone of this
    // environment is current when it is destroyed.
    EnvSelectLightZone(env, 0);
    EXPECT_EQ(GrLightZoneGetCurrent(), GrLightZoneGetDefault());
    EnvDestroy(env);
}
