// The zones of a map: polygons bound to a definition, with a seed, a reference height, an edge tree
// and a coverage grid that tells, per cell of 192 x 192 world units, whether the cell is outside
// the zone, crossed by its boundary or inside it. All zones' vertices, tree nodes and coverage
// bytes live in shared arrays.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/pool.h"
#include "engine/map/zones/zonebsp.h"
#include "engine/map/zones/zonedefs.h"
#include "engine/services/partition.h"

struct Terrain;
struct Environment;

const uint32_t ZONE_MAX_VERTICES = 100;
const float ZONE_CELL_SIZE = 192.0f;

// Coverage codes.
const uint8_t ZONE_CELL_OUTSIDE = 0;
const uint8_t ZONE_CELL_BOUNDARY = 1;
const uint8_t ZONE_CELL_INSIDE = 3;

struct ZoneCellRect {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

namespace IZones {

struct Zone {
    uint32_t coverageOffset;
    ZoneCellRect coverage;  // half-open; the width is a multiple of 4
    int32_t bspRoot;
    ZoneDef* def;  // holds a reference
    PartitionRecord record;
    uint32_t seed;
    float height;  // the reference height of the terrain test
    uint32_t vertexCount;
    uint32_t firstVertex;
};

// A chunk whose placements collection mode has reported.
struct PlacementChunkKey {
    using Arg = const PlacementChunkKey&;
    uint32_t level;
    int32_t x;
    int32_t y;
    static uint32_t Hash(Arg key) { return ((key.level << 8) ^ uint32_t(key.x)) << 8 ^ uint32_t(key.y); }
    bool Equals(Arg key) const { return level == key.level && x == key.x && y == key.y; }
};

struct CPlacementChunk {
    PlacementChunkKey key;
    THashLink<CPlacementChunk> link;
};

// A zone layer that grows in the chunk being populated, with the zone's coverage of the chunk.
struct PopCandidate {
    Zone* zone;
    ZoneLayer* layer;
    uint8_t coverage;
};

}  // namespace IZones

// One prop of the ground cover as the path and sight builders take it.
struct ZonePlacement {
    const wchar_t* name;  // the model file name, the zones' own copy
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    float size;  // the scale times the model's collision radius
    float scale;
};
#if defined(__i386__)
static_assert(sizeof(ZonePlacement) == 48, "ZonePlacement");
#endif

struct CZoneSet {
    CZoneSet(const float rect[4], bool runtime);
    ~CZoneSet();
    CZoneSet(const CZoneSet&) = delete;
    CZoneSet& operator=(const CZoneSet&) = delete;

    TArray<uint8_t> coverage{0x4000};
    ZoneBspStore bsp;
    Environment* environment = nullptr;
    CPartition partition;  // created only for a runtime zones object
    MemPool pool;
    Terrain* terrain = nullptr;
    TArray<Vec2> vertices{0x4000};
    TArray<IZones::Zone*> zones{64};
    float rect[4];  // the map rectangle x0, y0, x1, y1
    TArray<ZonePlacement>* collect = nullptr;  // where population reports its props, when collecting
    uint32_t skipZero = 0;  // collecting leaves out props of size 0
    // The chunks collection mode has reported, so that a second sweep over one reports nothing.
    THashTable<IZones::CPlacementChunk, IZones::PlacementChunkKey> collected;
    MemPool collectedPool;
    // Population's scratch, empty between chunks.
    TArray<IZones::Zone*> reusableZones;
    TArray<IZones::PopCandidate> reusableLayers{21};
};

// A new zone of `count` (3..100, finite) vertices bound to definition `defId` (0: none), with its
// coverage at `coverageOffset` over `cells`, or computed when the offset is ZONE_COVERAGE_COMPUTE.
const uint32_t ZONE_COVERAGE_COMPUTE = 0xFFFFFFFF;
IZones::Zone* ZoneSetAddZone(CZoneSet* set, CZoneDefs* defs, uint32_t defId, uint32_t count, const Vec2* vertices,
                             uint32_t seed, float height, uint32_t coverageOffset, const ZoneCellRect& cells);
// Files the zone in the partition by its bounds.
void ZoneSetInsertZone(CZoneSet* set, IZones::Zone* zone);
// Purges unused definitions, then releases every zone and its definition.
void ZoneSetReleaseZones(CZoneSet* set, CZoneDefs* defs);
void ZoneSetFinish(CZoneSet* set);
// Population reports every prop it places into `placements` (leaving out those of size 0 when
// `skipZero`), each chunk once, or, for null, stops reporting and forgets the chunks reported.
void ZonePopSetCollect(CZoneSet* set, TArray<ZonePlacement>* placements, bool skipZero);
// Whether collection mode has reported chunk (cx, cy) of `level`; marks it reported.
bool ZonePopWasCollected(const CZoneSet* set, uint32_t level, int32_t cx, int32_t cy);
void ZonePopMarkCollected(CZoneSet* set, uint32_t level, int32_t cx, int32_t cy);
// The bounds x0, y0, x1, y1 of `count` vertices.
void ZoneGetBounds(uint32_t count, const Vec2* vertices, float bounds[4]);
// The coverage code of cell `index` of `zone`.
uint8_t ZoneCoverageAt(const CZoneSet* set, const IZones::Zone* zone, uint32_t index);
// Whether the zone's grid lies within the coverage bytes.
bool ZoneCoverageFits(const CZoneSet* set, const IZones::Zone* zone);
