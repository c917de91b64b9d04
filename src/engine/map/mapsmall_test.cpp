/*
 * Tests the loaders of four kinds of map chunk, mission, vis, light and collision, without making
 * a map. Each section has a builder that assembles a payload field by field in a string; the tests
 * load it, read the resulting object and then try payloads with a false count, a bad offset or a
 * missing end. Some cuts are given as plain byte counts, so a change to a builder's layout means
 * working those numbers out again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/map/collision/collision.h"
#include "engine/map/maplight.h"
#include "engine/map/mapmission.h"
#include "engine/map/maptest_test.h"
#include "engine/map/mapvisdata.h"

namespace {

// --- Mission ---

std::string MissionHeader() {
    // The header is 29 bytes: 4 for the first word, 1 for the byte after it and 24 for six floats,
    // the camera's eye followed by its target.
    std::string out;
    TestAppend(&out, uint32_t(0x40010020));
    TestAppend(&out, uint8_t(10));
    for (float value : {1.0f, 2.0f, -3.0f, 4.0f, 5.0f, 6.0f})
        TestAppend(&out, value);
    return out;
}

// Writes one start of 13 bytes: two 32-bit integers, a signed heading byte and a 32-bit value. The
// caller writes the 16-bit count of the list first.
void AppendStart(std::string* out, int32_t x, int32_t y, int8_t heading, uint32_t value) {
    TestAppend(out, x);
    TestAppend(out, y);
    TestAppend(out, heading);
    TestAppend(out, value);
}

bool LoadMission(MapMission* mission, const std::string& payload) {
    return MapMissionLoad(mission, uint32_t(payload.size()), payload.data());
}

TEST(MapMission, PayloadEndingAfterTheCameraLoadsWithoutStarts) {
    MapMission mission;
    ASSERT_TRUE(LoadMission(&mission, MissionHeader()));
    float eye[3], target[3];
    MapMissionGetCamera(&mission, eye, target);
    EXPECT_EQ(eye[2], -3.0f);
    EXPECT_EQ(target[2], 6.0f);
    for (uint32_t type = 0; type < MAP_MISSION_START_TYPES; ++type)
        EXPECT_EQ(MapMissionGetStartCount(&mission, type), 0u);
    MapMission shortOne;
    // One byte short of the 29-byte header, so the last float is incomplete and the load fails.
    EXPECT_FALSE(LoadMission(&shortOne, MissionHeader().substr(0, 28)));
}

TEST(MapMission, HeadingsSpanMinusPiToPi) {
    std::string payload = MissionHeader();
    TestAppend(&payload, uint16_t(3));
    // A heading step is pi / 127, so -127 gives -pi, 127 gives pi and 0 stays exactly 0.
    AppendStart(&payload, -5, 7, -127, 9);
    AppendStart(&payload, 0, 0, 127, 0);
    AppendStart(&payload, 0, 0, 0, 0);
    TestAppend(&payload, uint16_t(0));
    // List 2 has a shorter entry than the first two lists: just x and y, as floats. The words
    // below are the bits of 1.0 and 2.0.
    TestAppend(&payload, uint16_t(1));
    TestAppend(&payload, 0x3F800000u);
    TestAppend(&payload, 0x40000000u);
    MapMission mission;
    ASSERT_TRUE(LoadMission(&mission, payload));
    ASSERT_EQ(MapMissionGetStartCount(&mission, 0), 3u);
    const MapMissionStart* first = MapMissionGetStart(&mission, 0, 0);
    EXPECT_EQ(first->x, -5.0f);
    EXPECT_EQ(first->y, 7.0f);
    EXPECT_EQ(first->value, 9u);
    EXPECT_FLOAT_EQ(first->heading, -3.1415927f);
    EXPECT_FLOAT_EQ(MapMissionGetStart(&mission, 0, 1)->heading, 3.1415927f);
    EXPECT_EQ(MapMissionGetStart(&mission, 0, 2)->heading, 0.0f);
    // The list holds three starts, so index 3 is the first past the end and gives null.
    EXPECT_EQ(MapMissionGetStart(&mission, 0, 3), nullptr);
    ASSERT_EQ(MapMissionGetStartCount(&mission, 2), 1u);
    EXPECT_EQ(MapMissionGetStart(&mission, 2, 0)->x, 1.0f);
    EXPECT_EQ(MapMissionGetStart(&mission, 2, 0)->y, 2.0f);
}

TEST(MapMission, ListThatDoesNotFitConsumesOnlyItsCount) {
    std::string payload = MissionHeader();
    TestAppend(&payload, uint16_t(0));  // list 0: both lists read one after the other
    TestAppend(&payload, uint16_t(5));  // list 1 claims 5 starts, only one follows
    AppendStart(&payload, 1, 1, 0, 0);
    MapMission mission;
    // A list that does not fit is no reason to refuse the chunk. Five starts would need 65 bytes
    // and only 13 remain, so list 1 stays empty while the load succeeds.
    ASSERT_TRUE(LoadMission(&mission, payload));
    EXPECT_EQ(MapMissionGetStartCount(&mission, 0), 0u);
    EXPECT_EQ(MapMissionGetStartCount(&mission, 1), 0u);
}

TEST(MapMission, MadeWithoutAFileHasOneZeroStartPerList) {
    MapMission mission;
    MapMissionCreate(&mission);
    for (uint32_t type = 0; type < MAP_MISSION_START_TYPES; ++type)
        EXPECT_EQ(MapMissionGetStartCount(&mission, type), 1u);
    float eye[3], target[3];
    MapMissionGetCamera(&mission, eye, target);
    EXPECT_EQ(eye[2], -7000.0f);
    EXPECT_EQ(target[1], 1.0f);
}

// --- Vis data ---

// A vis payload for a 1 x 1 chunk map, its one chunk's runs after base 0, scale 1.
std::string VisPayload(const std::string& runs, uint32_t offset = 4) {
    // The blob opens with a table of one 32-bit offset per chunk. With one chunk the table is 4
    // bytes long, so the default offset of 4 points at the base value right behind it, followed by
    // the scale and the runs.
    std::string blob;
    TestAppend(&blob, offset);
    TestAppend(&blob, 0.0f);
    TestAppend(&blob, 1.0f);
    blob += runs;
    std::string out = "VISD";
    TestAppend(&out, 0u);
    TestAppend(&out, 0.0f);
    TestAppend(&out, uint32_t(blob.size()));
    return out + blob;
}

MapParams OneChunk() {
    MapParams params = {};
    // A side of 3072 is one chunk, which is why the payload needs a single offset.
    params.rect = {0, 0, 3072, 3072};
    return params;
}

MapVisData* LoadVis(const std::string& payload) {
    return MapVisDataLoad(OneChunk(), uint32_t(payload.size()), payload.data());
}

TEST(MapVisData, RunsWriteTheValueTwiceThenTheRepeats) {
    // 5, 5, 3: entries 0 and 1, then three more; then 250 zero entries as 0, 0, 248.
    std::string runs("\x05\x05\x03\x00\x00\xF8\x07", 7);
    MapVisData* vis = LoadVis(VisPayload(runs));
    ASSERT_NE(vis, nullptr);
    float heights[256];
    // The fill value shows which entries the call leaves alone: those decoded as zero keep their
    // 100.
    for (float& h : heights)
        h = 100.0f;
    MapVisDataGetHeights(vis, 0, 0, heights);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(heights[i], 5.0f) << i;
    for (int i = 5; i < 255; ++i)
        EXPECT_EQ(heights[i], 100.0f) << i;
    // The runs cover 5 + 250 entries, so the lone 7 at their end lands in the last one, 255.
    EXPECT_EQ(heights[255], 7.0f);
    MapVisDataGetHeights(vis, 1, 0, heights);  // outside the map: nothing
    MapVisDataDestroy(vis);
}

TEST(MapVisData, RefusesOffsetsAndRunsOutsideTheBlob) {
    // The length is given because the bytes contain zeros, at which a plain literal would end.
    std::string full("\x05\x05\x03\x00\x00\xF8\x07", 7);
    // The valid payload has a 16-byte header and a 19-byte blob, so offset 400 is outside, while
    // 0xFFFFFFFF is accepted as a marker. Six run bytes fill only 255 of the 256 entries, and 5,
    // 5, 255 would fill 257. The cut to 20 bytes leaves 4 of the blob's 19.
    struct Case {
        std::string payload;
        bool accepted;
    } cases[] = {
        {VisPayload(full), true},
        {VisPayload(full, 0xFFFFFFFF), true},        // a chunk without heights
        {VisPayload(full, 400), false},              // offset past the blob
        {VisPayload(full.substr(0, 6)), false},      // runs end early
        {VisPayload(std::string("\x05\x05\xFF", 3)), false},  // repeats past 256 entries
        {VisPayload(full).substr(0, 20), false},     // blob shorter than its length
        {VisPayload(full).replace(0, 4, "VISX"), false},
    };
    for (const Case& c : cases) {
        MapVisData* vis = LoadVis(c.payload);
        EXPECT_EQ(vis != nullptr, c.accepted) << c.payload.size();
        // For the refused payloads this passes null.
        MapVisDataDestroy(vis);
    }
}

// --- Light ---

std::string LightPayload(uint8_t code, uint16_t count = 1) {
    // The layout is a 7-byte header and one entry of 24 bytes: position, near and far distance,
    // three colour bytes and the intensity code. `count` changes only the number claimed, never
    // the number written.
    std::string out;
    TestAppend(&out, uint32_t(0x4554494C));
    TestAppend(&out, uint8_t(2));
    TestAppend(&out, count);
    TestAppend(&out, int32_t(-10));
    TestAppend(&out, int32_t(20));
    TestAppend(&out, int32_t(-30));
    TestAppend(&out, uint32_t(100));
    TestAppend(&out, uint32_t(900));
    out += std::string("\x40\x80\xC0", 3);
    TestAppend(&out, code);
    return out;
}

TEST(MapLight, IntensityCodesAreAFixedScaleAroundMinusThirty) {
    // The values fit (code - 128) * 30 / 128: code 0 gives -30, 128 gives 0, and 255 gives 127 *
    // 30 / 128 = 29.765625, just short of 30.
    struct Case {
        uint8_t code;
        float intensity;
    } cases[] = {{128, 0.0f}, {0, -30.0f}, {255, 29.765625f}};
    for (const Case& c : cases) {
        MapLight* light = MapLightCreate();
        std::string payload = LightPayload(c.code);
        ASSERT_TRUE(MapLightLoad(light, uint32_t(payload.size()), payload.data()));
        ASSERT_EQ(light->records.Count(), 1u);
        ASSERT_EQ(light->lights.Count(), 1u);
        const MapLightRecord& record = light->records[0];
        EXPECT_EQ(record.intensity, c.intensity);
        EXPECT_EQ(record.x, -10.0f);
        EXPECT_EQ(record.z, -30.0f);
        EXPECT_EQ(record.nearDist, 100.0f);
        EXPECT_EQ(record.farDist, 900.0f);
        EXPECT_EQ(record.red, 0x40);
        EXPECT_EQ(record.blue, 0xC0);
        MapLightDestroy(light);
    }
}

TEST(MapLight, RefusesEntriesThatDoNotFit) {
    MapLight* light = MapLightCreate();
    // Claims two entries, 48 bytes, where only 24 follow.
    std::string payload = LightPayload(0, 2);
    EXPECT_FALSE(MapLightLoad(light, uint32_t(payload.size()), payload.data()));
    // The first entry would have fitted, but a refused load keeps no part of the list.
    EXPECT_EQ(light->records.Count(), 0u);
    MapLightDestroy(light);
}

// --- Collision ---

std::string CollisionPayload(const std::vector<std::vector<uint8_t>>& shapeFlags, uint16_t total) {
    // The header is 9 bytes, and each shape is a count byte followed by 9 bytes a point. `total`
    // is written as given, so a test can make it disagree with the points.
    std::string out;
    TestAppend(&out, uint32_t(0xFA9A8550));
    TestAppend(&out, uint8_t(0));
    TestAppend(&out, uint16_t(shapeFlags.size()));
    TestAppend(&out, total);
    // Runs on across the shapes, so point n of the whole set lies at (n, -n) and its coordinates
    // tell its index.
    int32_t n = 0;
    for (const std::vector<uint8_t>& flags : shapeFlags) {
        TestAppend(&out, uint8_t(flags.size()));
        for (uint8_t flag : flags) {
            TestAppend(&out, n);
            TestAppend(&out, -n);
            TestAppend(&out, flag);
            ++n;
        }
    }
    return out;
}

Collision* LoadCollision(const std::string& payload, bool parse = true) {
    return CollisionLoad(uint32_t(payload.size()), payload.data(), parse);
}

TEST(Collision, OutlinesBecomePathPointsWithPortalEnds) {
    Collision* set = LoadCollision(CollisionPayload({{0, 1, 0}, {2, 0, 3}}, 6));
    ASSERT_NE(set, nullptr);
    TArray<PropCollisionPoint> points;
    TArray<float> portals;
    CollisionAppendPathPoints(set, &points, &portals);
    ASSERT_EQ(points.Count(), 6u);
    // The source flags are 0, 1, 0, 2, 0, 3. Flag 1 becomes 0x0C and flag 2 becomes 0x14, which
    // share bit 0x04; points 2 and 5 end their shapes and get 0x02.
    const uint32_t expectedFlags[6] = {0, 0x0C, 0x02, 0x14, 0, 0x02};
    // A portal's first point holds 0x8000 plus the portal's index, here 0 for point 1 and 1 for
    // point 3.
    const uint16_t expectedPortal[6] = {0, 0x8000, 0, 0x8001, 0, 0};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(points[i].flags, expectedFlags[i]) << i;
        EXPECT_EQ(points[i].portal, expectedPortal[i]) << i;
        EXPECT_EQ(points[i].x, float(i));
        EXPECT_EQ(points[i].y, -float(i));
        EXPECT_EQ(points[i].layer, 0u);
    }
    // The last point of the set has no next point: its portal bits mark nothing.
    const float expectedEnds[] = {1, -1, 2, -2, 3, -3, 4, -4};
    // Two portals of four floats each, from the marked point to the next one: 1 to 2 and 3 to 4.
    ASSERT_EQ(portals.Count(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(portals[i], expectedEnds[i]);
    CollisionDestroy(set);
}

TEST(Collision, RefusesShapesPastTheDataOrThePointTotal) {
    std::string good = CollisionPayload({{0, 0}, {0}}, 3);
    // The good payload is 38 bytes with three points. A total of 2 is too small for them, and 8
    // bytes do not even hold the 9-byte header.
    struct Case {
        std::string payload;
        bool accepted;
    } cases[] = {
        {good, true},
        {CollisionPayload({{0, 0}, {0}}, 2), false},
        {good.substr(0, good.size() - 1), false},
        {good.substr(0, 8), false},
        {CollisionPayload({}, 0), true},
    };
    for (const Case& c : cases) {
        Collision* set = LoadCollision(c.payload);
        EXPECT_EQ(set != nullptr, c.accepted) << c.payload.size();
        if (set)
            CollisionDestroy(set);
    }
    Collision* unparsed = LoadCollision(good, false);
    // With parsing off the load still returns an object, but its shape list stays empty.
    EXPECT_EQ(unparsed->shapes.Count(), 0u);
    CollisionDestroy(unparsed);
}

}  // namespace
