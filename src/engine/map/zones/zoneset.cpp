// Implements zoneset.h.
#include "engine/map/zones/zoneset.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "base/rtl/assertion.h"

namespace {

// Keeps a map's zones and works out which cells each polygon covers. Adding a zone appends its
// vertices to a shared array, builds its edge tree, and then either adopts a stored coverage grid
// or computes one by testing cell edges against that tree. Grids are packed four cells to a byte
// in one shared array, and each zone refers to its part by offset. Filing a zone in the spatial
// partition is a separate step that needs a set built for runtime use. Zones must be released
// before the set is destroyed. The set also remembers which placement chunks have been reported
// while collecting.
const uint32_t ZONE_CELL_TILES = 16;

// Four 2-bit cells fill a byte, so a grid 8 cells wide and 3 high takes 24 / 4 = 6 bytes. Widening
// before the subtraction keeps extreme corners from overflowing.
uint64_t GridBytes(const ZoneCellRect& cells) {
    return uint64_t(int64_t(cells.x1) - cells.x0) * uint64_t(int64_t(cells.y1) - cells.y0) / 4;
}

// The first cell of each byte takes the top two bits. Index 5 lands in byte 1 with a shift of 4,
// so code 3 sets 0x30. The code is only OR-ed in, so the byte must have been zeroed first.
void SetCode(CZoneSet* set, const IZones::Zone* zone, uint32_t index, uint8_t code) {
    uint8_t& byte = set->coverage[zone->coverageOffset + index / 4];
    byte = uint8_t(byte | code << (6 - 2 * (index % 4)));
}

// Classifies a cell by its four sides, each given as a start point and a direction. One side
// partly inside the zone settles it as boundary; four sides wholly inside make it an inside cell.
uint8_t CellCode(CZoneSet* set, const IZones::Zone* zone, int32_t x, int32_t y) {
    float x0 = ZONE_CELL_SIZE * float(x), y0 = ZONE_CELL_SIZE * float(y);
    const ZoneSegment edges[] = {{{x0, y0}, {ZONE_CELL_SIZE, 0.0f}},
                                 {{x0, y0 + ZONE_CELL_SIZE}, {ZONE_CELL_SIZE, 0.0f}},
                                 {{x0, y0}, {0.0f, ZONE_CELL_SIZE}},
                                 {{x0 + ZONE_CELL_SIZE, y0}, {0.0f, ZONE_CELL_SIZE}}};
    bool allInside = true;
    for (const ZoneSegment& edge : edges) {
        bool inside, all;
        ZoneBspClassifySegment(&set->bsp, zone->bspRoot, edge, &inside, &all);
        if (inside && !all)
            return ZONE_CELL_BOUNDARY;
        allInside = allInside && all;
    }
    if (allInside)
        return ZONE_CELL_INSIDE;
    // Here each side is either wholly inside or not inside at all, and not all are inside. The
    // corner at the cell's origin decides between boundary and outside.
    return ZoneBspPointInside(&set->bsp, zone->bspRoot, {x0, y0}) ? ZONE_CELL_BOUNDARY : ZONE_CELL_OUTSIDE;
}

// Clips the zone's bounds to the map, turns them into a half-open cell rectangle and appends a
// grid for it. The zone's tree must already be built, as CellCode queries it.
void ComputeCoverage(CZoneSet* set, IZones::Zone* zone) {
    float b[4];
    ZoneGetBounds(zone->vertexCount, &set->vertices[zone->firstVertex], b);
    b[0] = std::fmax(b[0], set->rect[0]);
    b[1] = std::fmax(b[1], set->rect[1]);
    b[2] = std::fmin(b[2], set->rect[2]);
    b[3] = std::fmin(b[3], set->rect[3]);
    ZoneCellRect& cells = zone->coverage;
    // Rounding the low side down and the high side up takes in partly covered cells. Bounds of 100
    // to 1000 give cells 0 to 6, since 1000 / 192 is about 5.2.
    cells.x0 = int32_t(std::floor(b[0] / ZONE_CELL_SIZE));
    cells.y0 = int32_t(std::floor(b[1] / ZONE_CELL_SIZE));
    cells.x1 = int32_t(std::ceil(b[2] / ZONE_CELL_SIZE));
    cells.y1 = int32_t(std::ceil(b[3] / ZONE_CELL_SIZE));
    // A zone wholly off the map covers nothing.
    if (cells.x1 < cells.x0)
        cells.x1 = cells.x0;
    if (cells.y1 < cells.y0)
        cells.y1 = cells.y0;
    // Rounds the width up to a multiple of 4 so that each row fills whole bytes: 6 becomes 8,
    // while 0 stays 0. The added columns are classified like the others.
    int32_t width = (cells.x1 - cells.x0 + 3) & ~3;
    cells.x1 = cells.x0 + width;
    zone->coverageOffset = set->coverage.Count();
    uint32_t bytes = uint32_t(GridBytes(cells));
    set->coverage.SetCount(zone->coverageOffset + bytes);
    // SetCode can only add bits, so the new range has to start at zero.
    set->coverage.ZeroRange(zone->coverageOffset, bytes);
    uint32_t index = 0;
    for (int32_t y = cells.y0; y < cells.y1; ++y) {
        for (int32_t x = cells.x0; x < cells.x1; ++x, ++index)
            SetCode(set, zone, index, CellCode(set, zone, x, y));
    }
}

}  // namespace

// The hash table is told where the link sits inside a chunk, as it chains chunks through that
// member. The partition likewise learns the offset of the record embedded in each zone.
CZoneSet::CZoneSet(const float mapRect[4], bool runtime) : collected(int32_t(offsetof(IZones::CPlacementChunk, link))) {
    for (int i = 0; i < 4; ++i)
        rect[i] = mapRect[i];
    MemPoolInit(&pool);
    MemPoolInit(&collectedPool);
    if (runtime) {
        partition.m_recordOffset = uint32_t(offsetof(IZones::Zone, record));
        partition.m_queryStamp = 0;
        PartitionCreate(&partition, {rect[0], rect[1], rect[2], rect[3]}, ZONE_CELL_TILES);
    }
}

CZoneSet::~CZoneSet() {
    // The destructor does not release zones itself, since giving back their definition references
    // needs the definitions object.
    ASSERT_MSG(!zones.Count(), "zones released");
    // Empties the table of reported chunks while their memory still exists; the pools are freed
    // after that.
    ZonePopSetCollect(this, nullptr, false);
    MemPoolFreeAll(&collectedPool);
    MemPoolFreeAll(&pool);
}

void ZoneGetBounds(uint32_t count, const Vec2* vertices, float bounds[4]) {
    ASSERT_MSG(count, "vertexCount");
    bounds[0] = bounds[2] = vertices[0].x;
    bounds[1] = bounds[3] = vertices[0].y;
    for (uint32_t i = 1; i < count; ++i) {
        bounds[0] = std::fmin(bounds[0], vertices[i].x);
        bounds[1] = std::fmin(bounds[1], vertices[i].y);
        bounds[2] = std::fmax(bounds[2], vertices[i].x);
        bounds[3] = std::fmax(bounds[3], vertices[i].y);
    }
}

// The order matters: vertices go in before the tree is built from them, and the tree comes before
// any computed coverage. The zone stores an index to its first vertex rather than a pointer, since
// the shared array can move as it grows.
IZones::Zone* ZoneSetAddZone(CZoneSet* set, CZoneDefs* defs, uint32_t defId, uint32_t count, const Vec2* vertices,
                             uint32_t seed, float height, uint32_t coverageOffset, const ZoneCellRect& cells) {
    auto* zone = ::new (MemPoolAlloc(&set->pool, sizeof(IZones::Zone), __FILE__)) IZones::Zone();
    zone->firstVertex = set->vertices.AddRange(vertices, count);
    zone->vertexCount = count;
    zone->seed = seed;
    zone->height = height;
    zone->def = nullptr;
    zone->bspRoot = ZoneBspBuild(&set->bsp, count, &set->vertices[zone->firstVertex]);
    if (coverageOffset == ZONE_COVERAGE_COMPUTE) {
        ComputeCoverage(set, zone);
    } else {
        zone->coverageOffset = coverageOffset;
        zone->coverage = cells;
    }
    // A zone with a definition holds one reference to it, which ZoneSetReleaseZones gives back. Id
    // 0 leaves the pointer null.
    if (defId) {
        zone->def = ZoneDefGet(defs, defId);
        ASSERT_MSG(zone->def, "zone->def");
        ZoneDefAddRef(defs, zone->def);
    }
    set->zones.Add(zone);
    return zone;
}

void ZoneSetInsertZone(CZoneSet* set, IZones::Zone* zone) {
    float b[4];
    ZoneGetBounds(zone->vertexCount, &set->vertices[zone->firstVertex], b);
    PartitionInsertRect(&set->partition, zone, {b[0], b[1], b[2], b[3]});
}

void ZoneSetReleaseZones(CZoneSet* set, CZoneDefs* defs) {
    ZoneDefPurge(defs);
    for (IZones::Zone* zone : set->zones) {
        if (zone->def)
            ZoneDefRelease(defs, zone->def);
        // A set without a partition has nothing to remove from. Otherwise the zone must leave it
        // before being destroyed, because its partition record lies inside the zone.
        if (set->partition.m_created)
            PartitionRemove(&set->partition, zone);
        zone->~Zone();
        MemPoolFree(&set->pool, zone);
    }
    set->zones.SetCount(0);
}

// Fits the allocations of the shared arrays to their contents, so it belongs after the last zone
// has been added.
void ZoneSetFinish(CZoneSet* set) {
    set->bsp.nodes.SetAlloc(set->bsp.nodes.Count(), set->bsp.nodes.Count());
    set->coverage.SetAlloc(set->coverage.Count(), set->coverage.Count());
    set->vertices.SetAlloc(set->vertices.Count(), set->vertices.Count());
}

// Reverses SetCode: index 5 reads byte 1, shifts it right by 4 and keeps two bits, so 0x30 gives
// 3. The index runs row by row from the low corner and is not checked against the grid.
uint8_t ZoneCoverageAt(const CZoneSet* set, const IZones::Zone* zone, uint32_t index) {
    return (set->coverage[zone->coverageOffset + index / 4] >> (6 - 2 * (index % 4))) & 3;
}

bool ZoneCoverageFits(const CZoneSet* set, const IZones::Zone* zone) {
    const ZoneCellRect& c = zone->coverage;
    // Rejects reversed rectangles before GridBytes multiplies the sides as unsigned values, and
    // widths that do not fill whole bytes. An empty rectangle passes.
    if (c.x1 < c.x0 || c.y1 < c.y0 || (int64_t(c.x1) - c.x0) % 4)
        return false;
    // Added in 64 bits, so an offset near the 32-bit limit cannot wrap round and appear to fit.
    return uint64_t(zone->coverageOffset) + GridBytes(c) <= set->coverage.Count();
}

void ZonePopSetCollect(CZoneSet* set, TArray<ZonePlacement>* placements, bool skipZero) {
    set->collect = placements;
    set->skipZero = placements && skipZero;
    // Starting with a new list keeps the record of chunks already reported; only a null list goes
    // on to clear it.
    if (placements)
        return;
    while (IZones::CPlacementChunk* chunk = set->collected.Head()) {
        set->collected.Remove(chunk);
        MemPoolFree(&set->collectedPool, chunk);
    }
}

bool ZonePopWasCollected(const CZoneSet* set, uint32_t level, int32_t cx, int32_t cy) {
    return set->collected.Find({level, cx, cy}) != nullptr;
}

// Adds an entry without looking for an existing one, so ask ZonePopWasCollected first.
void ZonePopMarkCollected(CZoneSet* set, uint32_t level, int32_t cx, int32_t cy) {
    auto* chunk = ::new (MemPoolAlloc(&set->collectedPool, sizeof(IZones::CPlacementChunk), __FILE__))
        IZones::CPlacementChunk();
    chunk->key = {level, cx, cy};
    set->collected.Add(chunk, IZones::PlacementChunkKey::Hash(chunk->key));
}
