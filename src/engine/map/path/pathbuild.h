// Building path maps on this machine: when a downloaded map is converted, the Path chunk's path
// maps are rebuilt from the terrain's height map, the collision outlines of the map and its props,
// and the ground cover's obstacle circles. The map gathers that input; the path code traces,
// decomposes, cleans up and writes the bloated chunk.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/map/path/path.h"
#include "engine/map/props/propcollisionpoint.h"
#include "engine/map/services/msprogress.h"

struct PathVec2d {
    double x;
    double y;
};

// A segment of a path map's outline: the upper end has the greater y (at equal y the greater x),
// the vector runs from it to the lower end and is never (0, 0).
struct PathSegment {
    PathVec2d upper;
    PathVec2d lower;
    PathVec2d vector;
    uint16_t map;
    uint16_t portal;  // the map's portal entry of the segment, PATH_NO_PORTAL for a wall
};

// A point from which a path map's walkable area is grown.
struct PathSeed {
    double x;
    double y;
    int32_t map;
};

// A portal as the outlines give it: the map it belongs to, the map on its far side, the id both
// sides share and its direction bits (1, 2).
struct PathPortalRecord {
    uint16_t map;
    uint16_t otherMap;
    uint16_t portalId;
    uint8_t flags;
    float unused[2];
};

// Everything the Path chunk's bloat needs of the rest of the map.
struct PathBuildInput {
    uint32_t level;      // the top byte of the map flags: slope thresholds
    float rect[4];       // the map rectangle x0, y0, x1, y1
    uint32_t flags;      // the map flag word
    uint32_t heightDims[2];
    TArray<float> heights;  // the terrain's height map, world z, row by row from the top
    // The outlines of the collision set, then of the props; portal lines as x, y, x, y.
    TArray<PropCollisionPoint> points;
    TArray<float> portalPoints;
    TArray<uint16_t> layerProps;  // the prop of every pathable layer, entry 0 the ground's
    TArray<PathObstacleCircle> obstacles;  // the ground cover's placements
};

// Converts the stripped Path chunk at `data` into the bloated chunk appended to `buffer`, building
// every path map from `input`. False (logged where the build says why) when the stripped chunk is
// refused or a path map cannot be built.
bool PathBloat(const PathBuildInput& input, uint32_t bytes, const void* data, MsProgress* progress,
               TArray<uint8_t>* buffer);

// The segments of the terrain's path map: the walkable triangles of the height map flooded from
// the start points, their outline traced, simplified and shuffled. Appends to `segments`; false
// (logged) when a start point lies beyond the tracing grid's reach or the outline breaks.
bool PathTraceEdges(uint32_t level, const uint32_t dims[2], const float* heights, const Vec2& origin, bool openBit,
                    uint32_t startCount, const Vec2* starts, uint32_t portalPointCount, const Vec2* portalPoints,
                    TArray<PathSegment>* segments);

// Clears to 0 every tile of the `dims` tile map (from the corner `origin`, rows toward smaller y)
// that a trapezoid of the ground path map covers.
void PathRasterTileMap(const PathData* path, const Vec2& origin, const uint32_t dims[2], TArray<uint8_t>* tileMap);

// Gathers the segments, portal records and seeds of every path map and the pathable layers.
// False (logged) when the input cannot give a ground path map.
bool PathBuildCollect(const PathBuildInput& input, uint32_t startCount, const Vec2* starts, MsProgress* progress,
                      TArray<PathSegment>* segments, TArray<PathPortalRecord>* portals, TArray<PathSeed>* seeds);

// Builds and writes every path map of the gathered input as the payload of the path-map record.
// False (logged) when a map fails or fewer maps than pathable layers result.
bool PathBuildMaps(uint32_t layerCount, const TArray<PathSegment>& segments, const TArray<PathPortalRecord>& portals,
                   const TArray<PathSeed>& seeds, MsProgress* progress, TArray<uint8_t>* buffer);
