// Implements zonemap.h: the level windows, their ring of slots, the prop pools and recentring.
#include "engine/map/zones/zonemap.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/map/zones/zoneclusters.h"
#include "engine/map/zones/zonepop.h"
#include "engine/map/zones/zones.h"

namespace {

// Keeps a window of chunks around a moving centre for each level, so that a small move touches
// only the chunks that enter or leave. ZoneMapRecentre releases the leaving strips, turns the ring
// of slots and hands the entering strips to ZoneMapPopulateRect, whose callback can file props
// through ZoneMapStoreChunk. A slot word holds a group's index in the pool for its prop count, and
// a freed group goes onto that pool's free list. Window, origin and ring must be set before chunks
// are populated, because SlotOf works from them. Storing and releasing props set propsInvalid, as
// the visibility lists hold pointers to props.
const uint32_t EXTRA_CHUNKS[ZONE_LEVEL_COUNT] = {4, 1, 1, 1, 1};

ZonePopulateProc s_populate = ZonePopulateChunk;

float ChunkEdge(uint32_t level) {
    return ZONE_CHUNK_EDGE * float(1u << level);
}

// Also true for inverted rectangles, so Intersect can return one for inputs that do not meet: x
// ranges 0..4 and 6..9 give x0 = 6 and x1 = 4.
bool RectEmpty(const ZoneChunkRect& r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}

bool RectEqual(const ZoneChunkRect& a, const ZoneChunkRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

ZoneChunkRect Intersect(const ZoneChunkRect& a, const ZoneChunkRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool InWindow(const ZoneLevel& level, int32_t cx, int32_t cy) {
    const ZoneChunkRect& w = level.window;
    return cx >= w.x0 && cx < w.x1 && cy >= w.y0 && cy < w.y1;
}

uint32_t& SlotOf(ZoneLevel& level, int32_t cx, int32_t cy) {
    ASSERT_MSG(InWindow(level, cx, cy), "chunk within the window");
    // Offset and ring position are each below the size, so one subtraction is enough to wrap: with
    // width 48, offset 5 and ringX 45 give 50, then slot column 2.
    uint32_t c = uint32_t(cx - level.originX) + level.ringX;
    uint32_t r = uint32_t(cy - level.originY) + level.ringY;
    if (c >= level.width)
        c -= level.width;
    if (r >= level.height)
        r -= level.height;
    return level.slots[c + level.width * r];
}

// `rect` must lie in the current window, with origin and ring still those its chunks were stored
// under, or the slots of other chunks would be released.
void ReleaseRect(CZoneMap* map, uint32_t level, const ZoneChunkRect& rect) {
    ZoneLevel& zl = map->levels[level];
    for (int32_t cy = rect.y0; cy < rect.y1; ++cy) {
        for (int32_t cx = rect.x0; cx < rect.x1; ++cx) {
            uint32_t& word = SlotOf(zl, cx, cy);
            uint32_t count = word >> ZONE_SLOT_COUNT_SHIFT;
            if (!count)
                continue;
            uint32_t index = word & ZONE_SLOT_INDEX_MASK;
            TArray<ZoneProp>& pool = map->pools[count - 1];
            for (uint32_t i = 0; i < count; ++i) {
                ZoneProp& prop = pool[index + i];
                HandleCloseSafe(prop.model);
                prop.model = nullptr;
            }
            // The first record links the group into the free list of its size. Clearing the word
            // then keeps a second release from freeing the same group twice.
            pool[index].nextFree = map->freeHeads[count - 1];
            map->freeHeads[count - 1] = int32_t(index);
            word = 0;
        }
    }
    if (level == 0)
        ZoneClustersReleaseRect(map, rect);
    map->propsInvalid = 1;
}

// Level 0 draws its props as the cluster models of 4 x 4 blocks, built once their chunks are
// placed; collecting for the path and sight builders draws nothing.
void BuildClusters(CZones* zones, uint32_t level, const ZoneChunkRect& rect) {
    if (level == 0 && !zones->set.collect)
        ZoneClustersBuildRect(zones, rect);
}

// The remainder of a negative value is negative in C++, so -1 with size 48 gives -1 and then 47.
int32_t ReduceRing(int64_t value, uint32_t size) {
    int64_t r = value % int64_t(size);
    return int32_t(r < 0 ? r + size : r);
}

}  // namespace

// The extra chunks come on top of the whole chunks in reach: at detail 1, level 0 gives 1920 / 96
// + 4 = 24 and level 1 gives 4416 / 192 + 1 = 24.
int32_t ZoneLevelHalfWindow(uint32_t level, uint32_t detail) {
    ASSERT_MSG(level < ZONE_LEVEL_COUNT, "level < ZONE_LEVEL_COUNT");
    auto reach = uint32_t(ZoneLevelReach(level, detail));
    return int32_t(reach / (96u << level) + EXTRA_CHUNKS[level]);
}

float ZoneLevelVisibleRadius(uint32_t level, uint32_t detail) {
    return ChunkEdge(level) * float(ZoneLevelHalfWindow(level, detail) - 1);
}

CZoneMap::CZoneMap(const float r[4], uint32_t flags, bool runtime) : mapFlags(flags) {
    std::copy(r, r + 4, rect);
    camera = focus = viewDir = {0.0f, 0.0f, 0.0f};
    viewDistance = 0.0f;
    for (uint32_t i = 0; i < ZONE_SLOTS_PER_CHUNK; ++i) {
        pools[i].SetChunk(4);
        freeHeads[i] = -1;
    }
    for (uint32_t view = 0; view < 2; ++view) {
        visibleProps[view].SetChunk(64);
        visibleClusters[view].SetChunk(64);
    }
    propsInvalid = 1;
    detail = ZonesGetDetail();
    // Without `runtime` the slots and clusters stay unsized and the windows empty, so no chunk can
    // be stored and the destructor finds no window to release.
    if (!runtime)
        return;
    for (uint32_t l = 0; l < ZONE_LEVEL_COUNT; ++l) {
        ZoneLevel& level = levels[l];
        auto size = uint32_t(2 * ZoneLevelHalfWindow(l, detail));
        level.width = level.height = size;
        level.slots.SetCount(size * size);
        level.slots.ZeroRange(0, size * size);
        float edge = ChunkEdge(l);
        level.bounds = {int32_t(std::lround(rect[0] / edge)), int32_t(std::lround(rect[1] / edge)),
                        int32_t(std::lround(rect[2] / edge)), int32_t(std::lround(rect[3] / edge))};
    }
    // A window that is not aligned to blocks (at the map's edge) touches one block more.
    clusterColumns = levels[0].width / ZONE_CLUSTER_CHUNKS + 1;
    clusterRows = levels[0].height / ZONE_CLUSTER_CHUNKS + 1;
    clusters.SetCount(clusterColumns * clusterRows);
    clusters.ZeroRange(0, clusterColumns * clusterRows);
    // A point outside the map, so that the first update moves the camera.
    camera = {2.0f * rect[0] - rect[2], 2.0f * rect[3] - rect[1], 0.0f};
}

CZoneMap::~CZoneMap() {
    for (uint32_t level = 0; level < ZONE_LEVEL_COUNT; ++level)
        ZoneMapReleaseWindow(this, level);
    // Comes after the windows, because releasing the one of level 0 still calls
    // ZoneClustersReleaseRect on the map.
    ZoneClustersRelease(this);
}

uint32_t ZoneMapAllocGroup(CZoneMap* map, uint32_t count) {
    ASSERT_MSG(count, "propCount");
    ASSERT_MSG(count <= ZONE_SLOTS_PER_CHUNK, "propCount <= SLOTS_PER_CHUNK");
    TArray<ZoneProp>& pool = map->pools[count - 1];
    int32_t& head = map->freeHeads[count - 1];
    // Each pool holds groups of one size, so any freed group fits and the head of the list can be
    // taken without a search.
    if (head >= 0) {
        auto index = uint32_t(head);
        head = pool[index].nextFree;
        return index;
    }
    uint32_t index = pool.Count();
    pool.SetCount(index + count);
    return index;
}

void ZoneMapStoreChunk(CZoneMap* map, uint32_t level, int32_t cx, int32_t cy, uint32_t count,
                       const bool used[ZONE_SLOTS_PER_CHUNK], const ZoneProp* props) {
    ASSERT_MSG(count <= ZONE_SLOTS_PER_CHUNK, "propCount <= SLOTS_PER_CHUNK");
    ASSERT_MSG(count, "propCount");
    // The chunk's slot must be empty by now: its old word is overwritten below without freeing the
    // group it named. ReleaseRect later closes the model handles copied here.
    uint32_t index = ZoneMapAllocGroup(map, count);
    ASSERT_MSG(index <= ZONE_SLOT_INDEX_MASK, "index fits the slot word");
    uint32_t flags = 0;
    for (uint32_t s = 0; s < ZONE_SLOTS_PER_CHUNK; ++s)
        flags |= used[s] ? 1u << s : 0u;
    // The index takes bits 0..23, the slot bits 24..28 and the count 29..31: two props in slots 0
    // and 3 at index 10 give (9 | 64) << 24 | 10 = 0x4900000A.
    SlotOf(map->levels[level], cx, cy) = index | (flags | count << 5) << ZONE_SLOT_FLAGS_SHIFT;
    std::copy(props, props + count, map->pools[count - 1].Ptr() + index);
    map->propsInvalid = 1;
}

uint32_t ZoneMapGetChunk(CZoneMap* map, uint32_t level, int32_t cx, int32_t cy, ZoneProp** first,
                         uint32_t* slotFlags) {
    ZoneLevel& zl = map->levels[level];
    *first = nullptr;
    *slotFlags = 0;
    if (!InWindow(zl, cx, cy))
        return 0;
    uint32_t word = SlotOf(zl, cx, cy);
    uint32_t count = word >> ZONE_SLOT_COUNT_SHIFT;
    ASSERT_MSG(count <= ZONE_SLOTS_PER_CHUNK, "*propCount <= SLOTS_PER_CHUNK");
    if (!count)
        return 0;
    *first = map->pools[count - 1].Ptr() + (word & ZONE_SLOT_INDEX_MASK);
    *slotFlags = (word >> ZONE_SLOT_FLAGS_SHIFT) & 0x1F;
    return count;
}

float ZoneMapComputeOpacity(const CZoneMap* map, const ZoneProp& prop) {
    ASSERT_MSG(prop.mipLevel > 0, "level > 0");
    float dx = prop.position.x - map->camera.x;
    float dy = prop.position.y - map->camera.y;
    float d2 = dx * dx + dy * dy;
    float reach = ZoneLevelVisibleRadius(prop.mipLevel, map->detail);
    float fadeStart = prop.layer->fadeStart;
    // Height plays no part in the distance. With reach 4416 and fadeStart 3916, a distance of 4166
    // gives 250 / 500 = 0.5; the negated test also sends a NaN distance to 0.
    if (!(d2 < reach * reach))
        return 0.0f;
    if (d2 > fadeStart * fadeStart)
        return std::clamp((reach - std::sqrt(d2)) / (reach - fadeStart), 0.0f, 1.0f);
    return 1.0f;
}

void ZoneMapReleaseWindow(CZoneMap* map, uint32_t level) {
    ZoneLevel& zl = map->levels[level];
    // The chunks go first, while the window still covers them. Origin and ring are left as they
    // are, which ZoneMapRefresh depends on.
    if (!RectEmpty(zl.window))
        ReleaseRect(map, level, zl.window);
    zl.window = {};
}

void ZoneMapPopulateRect(CZones* zones, uint32_t level, const ZoneChunkRect& rect) {
    for (int32_t cy = rect.y0; cy < rect.y1; ++cy)
        for (int32_t cx = rect.x0; cx < rect.x1; ++cx)
            s_populate(zones, level, cx, cy);
    BuildClusters(zones, level, rect);
    zones->map.propsInvalid = 1;
}

void ZoneMapRecentre(CZones* zones, uint32_t level, int32_t cx, int32_t cy) {
    CZoneMap* map = &zones->map;
    ZoneLevel& zl = map->levels[level];
    int32_t h = int32_t(zl.width / 2);
    ZoneChunkRect n = Intersect({cx - h, cy - h, cx + h, cy + h}, zl.bounds);
    // Turns an inverted result into the form an empty window has, so that the equality test below
    // ends the call while the centre stays off the map.
    if (RectEmpty(n))
        n = {};
    ZoneChunkRect o = zl.window;
    if (RectEqual(n, o))
        return;
    ZoneChunkRect in = Intersect(n, o);
    if (RectEmpty(n) || RectEmpty(o) || RectEmpty(in)) {
        ZoneMapReleaseWindow(map, level);
        ZoneMapSetWindow(zones, level, n);
        return;
    }
    // Columns beside the overlap, then the rows above and below it, each as one rectangle.
    const ZoneChunkRect leaving[4] = {{o.x0, o.y0, in.x0, o.y1},
                                      {in.x1, o.y0, o.x1, o.y1},
                                      {in.x0, o.y0, in.x1, in.y0},
                                      {in.x0, in.y1, in.x1, o.y1}};
    // Must come before the ring turns, as SlotOf still needs the old origin. Moving {0, 0, 48, 48}
    // to {2, 1, 50, 49} releases columns 0 and 1, then row 0 of columns 2..47.
    for (const ZoneChunkRect& strip : leaving)
        if (!RectEmpty(strip))
            ReleaseRect(map, level, strip);
    // The overlap keeps its slots: the ring turns by as much as the corner moves.
    zl.ringX = uint32_t(ReduceRing(int64_t(zl.ringX) + (n.x0 - zl.originX), zl.width));
    zl.ringY = uint32_t(ReduceRing(int64_t(zl.ringY) + (n.y0 - zl.originY), zl.height));
    zl.originX = n.x0;
    zl.originY = n.y0;
    // Set before populating, since SlotOf asserts on it. In the same example, with ringX going
    // from 0 to 2, entering column 48 has offset 46 and takes slot column 0, which the old column
    // 0 just gave up.
    zl.window = n;
    const ZoneChunkRect entering[4] = {{n.x0, n.y0, in.x0, n.y1},
                                       {in.x1, n.y0, n.x1, n.y1},
                                       {in.x0, n.y0, in.x1, in.y0},
                                       {in.x0, in.y1, in.x1, n.y1}};
    for (const ZoneChunkRect& strip : entering)
        if (!RectEmpty(strip))
            ZoneMapPopulateRect(zones, level, strip);
    // A block cut by the window's edge that kept some of its chunks is built again from them.
    for (const ZoneChunkRect& strip : leaving)
        if (!RectEmpty(strip))
            BuildClusters(zones, level, strip);
}

void ZoneMapSetWindow(CZones* zones, uint32_t level, const ZoneChunkRect& rect) {
    ZoneLevel& zl = zones->map.levels[level];
    ASSERT_MSG(RectEmpty(zl.window), "the window is empty");
    ASSERT_MSG(RectEmpty(rect) || (uint32_t(rect.x1 - rect.x0) <= zl.width && uint32_t(rect.y1 - rect.y0) <= zl.height),
               "the window fits the slots");
    zl.originX = rect.x0;
    zl.originY = rect.y0;
    zl.ringX = zl.ringY = 0;
    zl.window = RectEmpty(rect) ? ZoneChunkRect{} : rect;
    if (!RectEmpty(rect))
        ZoneMapPopulateRect(zones, level, rect);
}

void ZoneMapTestSetPopulate(ZonePopulateProc proc) {
    s_populate = proc ? proc : ZonePopulateChunk;
}

void ZoneMapRefresh(CZones* zones) {
    ZoneClustersRelease(&zones->map);
    // Runs before the loop, whose last level is 0, the one that builds clusters.
    ZoneClustersSetup(zones);
    for (uint32_t level = ZONE_LEVEL_COUNT; level-- > 0;) {
        ZoneChunkRect window = zones->map.levels[level].window;
        ZoneMapReleaseWindow(&zones->map, level);
        // Put back by hand because the release cleared it; origin and ring still match it, so
        // ZoneMapSetWindow is not needed.
        zones->map.levels[level].window = window;
        if (!RectEmpty(window))
            ZoneMapPopulateRect(zones, level, window);
    }
    zones->map.propsInvalid = 1;
}
