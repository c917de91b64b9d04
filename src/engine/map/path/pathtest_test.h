// Bloated Path chunks as the path tests build them: a square of 300 units with a square hole of
// 100 units in its middle, decomposed into four trapezoids with its query graph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/map/path/path.h"
#include "engine/map/services/msprogress.h"

template <class T>
void PathTestAppend(std::string* out, T value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// A bloated record: tag, length, payload.
inline std::string PathTestRecord(uint8_t tag, const std::string& payload, uint32_t length = 0xFFFFFFFF) {
    std::string out;
    PathTestAppend(&out, tag);
    PathTestAppend(&out, length == 0xFFFFFFFF ? uint32_t(payload.size()) : length);
    return out + payload;
}

struct PathTestTrapezoid {
    uint32_t neighbours[4];  // above0, above1, below0, below1
    uint16_t portalLeft, portalRight;
    float yTop, yBottom, xLeftTop, xRightTop, xLeftBottom, xRightBottom;
};

struct PathTestMap {
    std::vector<Vec2> seeds;
    std::vector<Vec2> vertices;
    std::vector<PathTestTrapezoid> trapezoids;
    uint8_t rootType;
    std::vector<std::vector<uint32_t>> xNodes;  // first vertex, second vertex, left, right
    std::vector<std::vector<uint32_t>> yNodes;  // vertex, above, below
    std::vector<uint32_t> sinks;
    std::vector<uint32_t> portalRefs;
    std::vector<std::vector<uint16_t>> portals;  // count, first, other map, pairing id, flags
};

const uint32_t PATH_TEST_NONE = 0xFFFFFFFF;
const uint32_t PATH_TEST_Y = 0x40000000;
const uint32_t PATH_TEST_SINK = 0x80000000;

inline std::string PathTestMapRecords(const PathTestMap& map) {
    std::string counts;
    for (size_t count : {map.seeds.size(), map.vertices.size(), map.trapezoids.size(), map.xNodes.size(),
                         map.yNodes.size(), map.sinks.size(), map.portals.size(), map.portalRefs.size()})
        PathTestAppend(&counts, uint32_t(count));
    std::string seeds, vertices, trapezoids, xNodes, yNodes, sinks, refs, portals;
    for (const Vec2& p : map.seeds)
        PathTestAppend(&seeds, p);
    for (const Vec2& p : map.vertices)
        PathTestAppend(&vertices, p);
    for (const PathTestTrapezoid& t : map.trapezoids)
        PathTestAppend(&trapezoids, t);
    for (const auto& node : map.xNodes)
        for (uint32_t value : node)
            PathTestAppend(&xNodes, value);
    for (const auto& node : map.yNodes)
        for (uint32_t value : node)
            PathTestAppend(&yNodes, value);
    for (uint32_t sink : map.sinks)
        PathTestAppend(&sinks, sink);
    for (uint32_t ref : map.portalRefs)
        PathTestAppend(&refs, ref);
    for (const auto& portal : map.portals) {
        for (int i = 0; i < 4; ++i)
            PathTestAppend(&portals, portal[i]);
        PathTestAppend(&portals, uint8_t(portal[4]));
    }
    return PathTestRecord(0, counts) + PathTestRecord(11, seeds, uint32_t(16 * map.seeds.size())) +
           PathTestRecord(1, vertices) + PathTestRecord(2, trapezoids) +
           PathTestRecord(3, std::string(1, char(map.rootType))) + PathTestRecord(4, xNodes) +
           PathTestRecord(5, yNodes) + PathTestRecord(6, sinks) + PathTestRecord(10, refs) + PathTestRecord(9, portals);
}

// The square of 0..300 with the hole 100..200 on both axes.
inline PathTestMap PathTestHoledSquare() {
    PathTestMap map;
    map.seeds = {{50, 50}};
    // 0-3 outer corners (0,0) (300,0) (300,300) (0,300); 4-7 hole corners (100,100) (200,100) (200,200) (100,200).
    map.vertices = {{0, 0}, {300, 0}, {300, 300}, {0, 300}, {100, 100}, {200, 100}, {200, 200}, {100, 200}};
    const uint32_t N = PATH_TEST_NONE;
    const uint16_t P = 0xFFFF;
    map.trapezoids = {
        {{1, 2, N, N}, P, P, 100, 0, 0, 300, 0, 300},      // 0: bottom slab
        {{3, N, 0, N}, P, P, 200, 100, 0, 100, 0, 100},    // 1: middle left
        {{3, N, 0, N}, P, P, 200, 100, 200, 300, 200, 300},  // 2: middle right
        {{N, N, 1, 2}, P, P, 300, 200, 0, 300, 0, 300},    // 3: top slab
    };
    map.rootType = 1;  // Y node 0
    // Y nodes split the slabs at y 200, 300, 100 and 0; X nodes test the walls, stored upper end
    // first (outer left 3 -> 0, outer right 2 -> 1, hole left 7 -> 4, hole right 6 -> 5).
    map.yNodes = {
        {7, PATH_TEST_Y + 1, PATH_TEST_Y + 2},  // 0: y 200
        {3, N, 0},                              // 1: y 300: the top slab below it
        {4, 2, PATH_TEST_Y + 3},                // 2: y 100: the middle slab above it
        {0, 4, N},                              // 3: y 0: the bottom slab above it
    };
    map.xNodes = {
        {3, 0, N, 1},                   // 0: outer left, top slab
        {2, 1, PATH_TEST_SINK + 3, N},  // 1: outer right, top slab
        {3, 0, N, 3},                   // 2: outer left, middle slab
        {7, 4, PATH_TEST_SINK + 1, 5},  // 3: hole left
        {3, 0, N, 6},                   // 4: outer left, bottom slab
        {6, 5, N, 7},                   // 5: hole right; left of it is the hole
        {2, 1, PATH_TEST_SINK + 0, N},  // 6: outer right, bottom slab
        {2, 1, PATH_TEST_SINK + 2, N},  // 7: outer right, middle slab
    };
    map.sinks = {0, 1, 2, 3};
    return map;
}

// A whole bloated chunk of `maps`, with `props` in record 12 and an obstacle grid of `cells` x
// `cells` whose first cell holds `circles`.
inline std::string PathTestChunk(const std::vector<PathTestMap>& maps, const std::vector<uint16_t>& props,
                                 const std::vector<PathObstacleCircle>& circles = {}, uint8_t mismatch = 0,
                                 uint16_t cells = 1) {
    std::string out;
    PathTestAppend(&out, uint32_t(0xEEFE704C));
    PathTestAppend(&out, uint32_t(12));
    PathTestAppend(&out, uint32_t(1));
    std::string starts;
    PathTestAppend(&starts, uint16_t(1));
    PathTestAppend(&starts, Vec2{1, 2});
    out += PathTestRecord(7, starts);
    std::string mapRecords;
    PathTestAppend(&mapRecords, uint32_t(maps.size()));
    for (const PathTestMap& map : maps)
        mapRecords += PathTestMapRecords(map);
    out += PathTestRecord(8, mapRecords);
    std::string propRecord;
    PathTestAppend(&propRecord, uint16_t(props.size()));
    for (uint16_t prop : props)
        PathTestAppend(&propRecord, prop);
    out += PathTestRecord(12, propRecord);
    std::string grid;
    PathTestAppend(&grid, cells);
    PathTestAppend(&grid, cells);
    PathTestAppend(&grid, uint16_t(circles.size()));
    for (uint32_t i = 0; i < uint32_t(cells) * cells; ++i) {
        PathTestAppend(&grid, uint8_t(i ? 0 : circles.size()));
        PathTestAppend(&grid, uint16_t(0));
    }
    for (const PathObstacleCircle& circle : circles)
        PathTestAppend(&grid, circle);
    out += PathTestRecord(13, grid);
    std::string sync;
    PathTestAppend(&sync, uint32_t(0x1234));
    PathTestAppend(&sync, mismatch);
    out += PathTestRecord(14, sync);
    return out + PathTestRecord(255, "");
}

// The keys the path tests' chunks are imported with.
inline const uint32_t PATH_TEST_KEYS[4] = {1, 2, 3, 4};

// The path data of a bloated chunk; null when the import refuses it.
inline PathData* PathTestImport(const std::string& chunk) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    return PathImport(PATH_TEST_KEYS, uint32_t(chunk.size()), chunk.data(), &progress);
}

// A position on path map `map`, its trapezoid not known yet.
inline PathPosition PathTestAt(float x, float y, uint32_t map = 0) {
    return {x, y, map, nullptr};
}
