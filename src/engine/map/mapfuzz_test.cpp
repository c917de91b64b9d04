// Mutated map files through loading and conversion, in the heap's guard-page mode; what loads is
// then used as the visibility levels, the mission screen and the path builder would use it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/map/collision/collision.h"
#include "engine/map/mapint.h"
#include "engine/map/maplight.h"
#include "engine/map/maptest_test.h"
#include "engine/map/mapvisdata.h"
#include "engine/map/path/pathtest_test.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// Volatile, so the compiler must keep the stores, and with them the reads that feed the sums.
volatile float s_sink;

// A well-formed mission chunk, written field by field without padding. Each variable part is
// preceded by its own count, so a mutated count disagrees with the bytes that follow.
std::string MissionPayload() {
    std::string out;
    TestAppend(&out, uint32_t(0x40010020));
    TestAppend(&out, uint8_t(10));
    for (int i = 0; i < 6; ++i)
        TestAppend(&out, float(i));
    // Two lists of two records, 13 bytes each: two 32-bit integers, a signed byte and another
    // 32-bit value. The second record has a negative field.
    for (int list = 0; list < 2; ++list) {
        TestAppend(&out, uint16_t(2));
        for (int i = 0; i < 2; ++i) {
            TestAppend(&out, int32_t(i * 100));
            TestAppend(&out, int32_t(-i));
            TestAppend(&out, int8_t(i * 50));
            TestAppend(&out, uint32_t(i));
        }
    }
    TestAppend(&out, uint16_t(1));
    TestAppend(&out, uint64_t(0x4000000040000000));
    return out;
}

// A light chunk with two identical records of six 32-bit values, matching the 16-bit count written
// ahead of them.
std::string LightPayload() {
    std::string out;
    TestAppend(&out, uint32_t(0x4554494C));
    TestAppend(&out, uint8_t(2));
    TestAppend(&out, uint16_t(2));
    for (int i = 0; i < 2; ++i) {
        for (uint32_t value : {1u, 2u, 3u, 10u, 500u})
            TestAppend(&out, value);
        TestAppend(&out, uint32_t(0x80402010));
    }
    return out;
}

// A collision chunk of two outlines, also fed directly to CollisionLoad by the outline test below.
std::string CollisionPayload() {
    std::string out;
    TestAppend(&out, uint32_t(0xFA9A8550));
    TestAppend(&out, uint8_t(0));
    TestAppend(&out, uint16_t(2));
    // The total of the points in all outlines, 3 + 2; it has to follow the counts in the loop
    // below.
    TestAppend(&out, uint16_t(5));
    for (uint8_t count : {3, 2}) {
        TestAppend(&out, count);
        for (uint8_t i = 0; i < count; ++i) {
            TestAppend(&out, int32_t(i * 96));
            TestAppend(&out, int32_t(i * 48));
            TestAppend(&out, uint8_t(i & 3));
        }
    }
    return out;
}

// Vis data for the 2 x 2 chunks of the test map: two chunks with heights, two without.
std::string VisPayload() {
    // The length is given because the bytes include zeros; built from the pointer alone, the
    // string would end after three bytes.
    std::string runs("\x05\x05\x03\x00\x00\xF8\x07", 7);
    std::string blob;
    // One offset per chunk, from the start of the blob. The table takes 16 bytes, so the first
    // chunk starts at 16; its two floats and seven run bytes put the next at 31. The other two
    // entries mark chunks without heights.
    for (uint32_t offset : {16u, 0xFFFFFFFFu, 0xFFFFFFFFu, 16u + 8u + 7u})
        TestAppend(&blob, offset);
    for (int chunk = 0; chunk < 2; ++chunk) {
        TestAppend(&blob, 10.0f);
        TestAppend(&blob, 2.0f);
        blob += runs;
    }
    std::string out = "VISD";
    TestAppend(&out, 0u);
    TestAppend(&out, 1.5f);
    TestAppend(&out, uint32_t(blob.size()));
    return out + blob;
}

// The same payloads serve both stages; only the chunk ids differ. Path data is not among them, so
// the bloated test adds its own.
std::vector<TestMapChunk> Members(MapStage stage) {
    return {{TestDataId(MAP_CHUNK_MISSION, stage), MissionPayload()},
            {TestDataId(MAP_CHUNK_LIGHT, stage), LightPayload()},
            {TestDataId(MAP_CHUNK_COLLISION, stage), CollisionPayload()},
            {TestDataId(MAP_CHUNK_VISDATA, stage), VisPayload()},
            {TestDataId(TEST_DUMMY_KIND, stage), "dummy"},
            {TestDepsId(TEST_DUMMY_KIND, stage), TestDepsPayload({L"a.dds", L"bb.dds"})}};
}

// Uses a loaded map as its readers would.
void UseMap(const Map* map) {
    // Everything read goes into this sum, so a value taken from outside its block is really
    // fetched.
    float sum = 0;
    if (map->visData) {
        // Goes one chunk past the last in both directions, so the reader also has to cope with
        // coordinates outside its table. The zeroed buffer keeps the sum defined when no heights
        // are written.
        for (uint32_t y = 0; y < map->visData->chunksY + 1; ++y) {
            for (uint32_t x = 0; x < map->visData->chunksX + 1; ++x) {
                float heights[MAP_VIS_HEIGHTS_PER_CHUNK] = {};
                MapVisDataGetHeights(map->visData, x, y, heights);
                for (float h : heights)
                    sum += h;
            }
        }
    }
    for (uint32_t type = 0; type < MAP_MISSION_START_TYPES; ++type) {
        // The inclusive bound asks for one start more than there are; the null test covers that
        // answer.
        for (uint32_t i = 0; i <= MapMissionGetStartCount(&map->mission, type); ++i) {
            if (const MapMissionStart* start = MapMissionGetStart(&map->mission, type, i))
                sum += start->x + start->y + start->heading;
        }
    }
    // Relies on the rectangle's four floats lying in a row from x0, the layout PathIsPointWalkable
    // reads.
    const float* rect = &map->params.rect.x0;
    // Samples run from -80 to 340 in steps of 60, eight each way, so some fall outside the 0..300
    // square on every side.
    for (float x = -80; x < 400; x += 60) {
        for (float y = -80; y < 400; y += 60) {
            PathPosition located;
            // The located position and its trapezoid are read only when the lookup succeeds.
            if (PathLocate(map->path, {x, y, 0, nullptr}, &located))
                sum += located.x + located.trapezoid->yTop;
            sum += float(PathIsPointWalkable(map->path, rect, {x, y, 0, nullptr}));
        }
    }
    for (const MapLightRecord& record : map->light->records)
        sum += record.intensity + record.farDist;
    s_sink = sum + map->params.rect.x1;
}

void LoadAndUse(const uint8_t* data, size_t bytes) {
    if (!bytes)
        return;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    Map* map = MapDataLoad(MAP_TYPE_CLIENT, L"fuzz", uint32_t(bytes), data, &progress);
    // A null map is a refusal, as valid an outcome as a load; only a bad memory access or a failed
    // check counts against the loader.
    if (!map)
        return;
    UseMap(map);
    MapDataDestroy(map);
}

// The unchanged sample is loaded first and must yield its vis data and one path map. Otherwise the
// loader could refuse every mutation at the start and the test would still pass while reaching
// little code.
TEST(MapFuzz, MutatedBloatedMapsLoadOrAreRefused) {
    CTestDummyKind dummy;
    CTestLogCapture quiet;
    std::vector<TestMapChunk> members = Members(MAP_STAGE_BLOAT);
    members.push_back({TestDataId(MAP_CHUNK_PATH), PathTestChunk({PathTestHoledSquare()}, {0}, {{50, 250, 20}}, 0, 6)});
    std::vector<std::string> samples = {TestClientMap(members)};
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    Map* map = MapDataLoad(MAP_TYPE_CLIENT, L"fuzz", uint32_t(samples[0].size()), samples[0].data(), &progress);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->visData, nullptr);
    EXPECT_EQ(map->path->staticData->map.Count(), 1u);
    MapDataDestroy(map);
    TestFuzz(samples, 58, 60, LoadAndUse);
}

// Mutated input passes through two stages: conversion to the bloated form, then, if that succeeds,
// loading and use of the converted bytes. The output is itself allowed to be refused by the
// loader.
TEST(MapFuzz, MutatedStrippedMapsConvertOrAreRefused) {
    CTestDummyKind dummy;
    CTestLogCapture quiet;
    std::vector<std::string> samples = {TestClientMap(Members(MAP_STAGE_STRIP), MAP_STAGE_STRIP)};
    TestFuzz(samples, 59, 150, [](const uint8_t* data, size_t bytes) {
        if (!bytes)
            return;
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        // Owns the converted bytes, and outlives LoadAndUse, which reads them in place.
        TArray<uint8_t> out;
        if (MapDataConvert(L"fuzz", uint32_t(bytes), data, MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &out, nullptr,
                           0))
            LoadAndUse(out.Ptr(), out.Count());
    });
}

// Bypasses the map file, so every mutation lands in the outline data itself and none is spent on
// the chunks around it.
TEST(MapFuzz, MutatedCollisionOutlinesParseOrAreRefused) {
    TestFuzz({CollisionPayload()}, 60, 400, [](const uint8_t* data, size_t bytes) {
        Collision* set = CollisionLoad(uint32_t(bytes), data, true);
        if (!set)
            return;
        TArray<PropCollisionPoint> points;
        TArray<float> portals;
        // Collects the points and portals as input for the path builder; reading each one
        // afterwards touches everything the parse produced.
        CollisionAppendPathPoints(set, &points, &portals);
        float sum = 0;
        for (const PropCollisionPoint& point : points)
            sum += point.x + point.y + float(point.flags);
        for (float value : portals)
            sum += value;
        s_sink = sum;
        CollisionDestroy(set);
    });
}

// The sample is one record nested in another, holding a single byte, followed by an end tag. The
// walk below visits only the outer level and sums the nested record as plain bytes.
TEST(MapFuzz, MutatedRecordsAreWalkedWithinTheirBounds) {
    TArray<uint8_t> records;
    uint32_t outer, inner;
    MsChunkWriteTag(MAP_STAGE_BLOAT, 1, 0, &outer, &records);
    MsChunkWriteTag(MAP_STAGE_BLOAT, 2, 0, &inner, &records);
    records.Add(7);
    // Lengths can be filled in only once the payload is written, so the tags go in first and are
    // patched afterwards, inner before outer.
    MsChunkPatchLength(MAP_STAGE_BLOAT, inner, &records);
    MsChunkPatchLength(MAP_STAGE_BLOAT, outer, &records);
    MsChunkWriteTag(MAP_STAGE_BLOAT, MSCHUNK_TAG_END, 0, nullptr, &records);
    std::string sample(reinterpret_cast<const char*>(records.Ptr()), records.Count());
    TestFuzz({sample}, 61, 400, [](const uint8_t* data, size_t bytes) {
        const uint8_t* cursor = data;
        const uint8_t* end = data + bytes;
        uint32_t tag, length;
        uint32_t sum = 0;
        // The loop has no length check of its own: it depends on MsChunkReadAnyTag refusing a
        // record that runs past the end, and a length wrongly let through would make the sum read
        // beyond the buffer.
        while (MsChunkReadAnyTag(MAP_STAGE_BLOAT, &cursor, end, &tag, &length) && tag != MSCHUNK_TAG_END) {
            for (uint32_t i = 0; i < length; ++i)
                sum += cursor[i];
            cursor += length;
        }
        s_sink = float(sum);
    });
}

}  // namespace
