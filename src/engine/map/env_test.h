// Environment chunk payloads as the environment tests build them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/map/maptest_test.h"

// One placed environment as the chunk stores it. Index i picks an entry of table i, for example 0
// for clouds, 2 for haze, 3 for lights and 6 for water, and an index of 0 leaves that block
// undefined. The radii are plain here and squared by the import.
struct EnvTestPlaced {
    uint16_t indices[8];
    int32_t centreX, centreY;
    uint32_t inner, outer;
};

// The number is what EnvFade looks up. The index is a position in the placed list or 0xFFFF for
// the global environment, and a flag of 1 marks a template.
struct EnvTestTag {
    uint16_t number, index;
    uint8_t flags;
};

// The count n is written as given and not taken from xy, so a valid polygon needs exactly 2 * n
// floats. Polygons with the same envIndex add their vertices to one environment.
struct EnvTestPolygon {
    uint8_t n;
    uint16_t envIndex;
    std::vector<float> xy;
};

// The defaults describe a chunk that loads, with no placed environments. Tests change single
// fields to add content or to break it.
struct EnvTestChunk {
    // Minor version 0 leaves out the last byte of each sky entry.
    uint16_t minor = 1;
    uint8_t waterType = 2;
    uint8_t windPitch = 96;
    std::vector<EnvTestPlaced> placed;
    std::vector<EnvTestTag> tags;
    // Tells a chunk without a polygon section from one whose section is empty.
    bool withPolygons = false;
    std::vector<EnvTestPolygon> polygons;
    // The global environment uses entry 1, so a valid chunk needs at least 2.
    uint16_t firstTableCount = 2;  // entries of the cloud table
    uint16_t skyClouds = 0xFFFF;   // the name of the global sky's cloud texture; none
};

// Every table holds entry 0 and a distinct entry 1 (names 0 and 1 of the list); the global
// environment takes entry 1 of each.
inline std::string EnvTestPayload(const EnvTestChunk& chunk) {
    std::string out;
    TestAppend(&out, uint32_t(0x92991030));
    TestAppend(&out, uint16_t(16));
    TestAppend(&out, chunk.minor);
    // Narrows each int to one byte, so calls can list plain numbers.
    auto bytes = [&](std::initializer_list<int> values) {
        for (int v : values)
            TestAppend(&out, uint8_t(v));
    };
    auto u16 = [&](uint32_t v) { TestAppend(&out, uint16_t(v)); };
    auto u32 = [&](uint32_t v) { TestAppend(&out, v); };
    // Writes the head of a section, a tag byte and a 16-bit count. The caller must then write
    // exactly that many entries, because no size is stored.
    auto table = [&](uint8_t tag, uint16_t count) {
        TestAppend(&out, tag);
        u16(count);
    };
    table(0, chunk.firstTableCount);
    for (uint16_t i = 0; i < chunk.firstTableCount; ++i) {
        bytes({i ? 128 : 0, i ? 64 : 0});
        u32(i ? 2000 : 1000);
        bytes({i ? 16 : 0, i ? 32 : 0});
        // 0xFFFF means no name. Entry 1 uses name 0 of the list.
        u16(i ? 0 : 0xFFFF);
    }
    table(1, 2);
    bytes({0, 0, 0, 0, 0, 0, 64, 128, 32, 10, 20, 30});
    table(2, 2);
    for (int i = 0; i < 2; ++i) {
        // The colour comes first, blue before green and red, then the start and far distances and
        // two signed heights.
        bytes({i ? 200 : 0, i ? 100 : 0, i ? 50 : 0});
        u32(i ? 3000 : 1000);
        u32(i ? 9000 : 2000);
        TestAppend(&out, int32_t(i ? -10 : 0));
        TestAppend(&out, int32_t(i ? 20 : 0));
    }
    table(3, 2);
    // Each light entry is two colours, each followed by its intensity byte. Entry 1 gives the sun
    // red 60 at 64 / 256 = 0.25.
    bytes({0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 30, 128, 40, 50, 60, 64});
    table(4, 2);
    u16(0xFFFF);
    u16(1);
    table(5, 2);
    for (int i = 0; i < 2; ++i) {
        bytes({i ? 128 : 0});
        for (uint32_t name : {0u, 1u, uint32_t(chunk.skyClouds), 1u})
            u16(i ? name : 0xFFFF);
        bytes({i ? 64 : 0});
        // 32768 is the middle of the range and means no scrolling, so entry 0 stands still.
        u16(i ? 49152 : 32768);
        u16(i ? 16384 : 32768);
        bytes({i ? 32 : 0});
        if (chunk.minor >= 1)
            bytes({i ? 128 : 0});
    }
    table(6, 2);
    for (int i = 0; i < 2; ++i) {
        bytes({i ? chunk.waterType : 0});
        u32(0xFF);
        TestAppend(&out, i ? 50.0f : 0.0f);
        // Entry 1 gets the values 1 to 9 and entry 0 all zeros.
        for (int k = 0; k < 9; ++k)
            TestAppend(&out, float(i * (k + 1)));
        bytes({1, 2, 3, 4, 5, 6, 7, 8});
        u16(0);
        u16(0xFFFF);
    }
    table(7, 2);
    bytes({0, 0, 0, 0, 64, chunk.windPitch, 128, 200});
    // Section 8 is the global environment. There is one, so no count follows the tag, just its
    // eight table indices and a byte.
    TestAppend(&out, uint8_t(8));
    for (int i = 0; i < 8; ++i)
        u16(1);
    bytes({32});
    table(9, uint16_t(chunk.placed.size()));
    for (const EnvTestPlaced& p : chunk.placed) {
        for (uint16_t index : p.indices)
            u16(index);
        TestAppend(&out, p.centreX);
        TestAppend(&out, p.centreY);
        u32(p.inner);
        u32(p.outer);
    }
    table(11, uint16_t(chunk.tags.size()));
    for (const EnvTestTag& t : chunk.tags) {
        u16(t.number);
        u16(t.index);
        bytes({t.flags});
    }
    // The section is left out altogether when it is not wanted, tag included.
    if (chunk.withPolygons) {
        table(12, uint16_t(chunk.polygons.size()));
        for (const EnvTestPolygon& p : chunk.polygons) {
            bytes({p.n});
            u16(p.envIndex);
            for (float v : p.xy)
                TestAppend(&out, v);
        }
    }
    // The end tag, without which the import refuses the chunk.
    bytes({255});
    return out;
}

// The names the payloads index, as a dependency list hands them: each terminated, then an empty one.
inline const wchar_t ENV_TEST_NAMES[] = L"cloud.dds\0sky.dds\0";
