// Implements ZonesGetPlacements of zones.h: a sweep of the whole map through the level windows.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "engine/map/zones/zones.h"

namespace {

ZoneChunkRect Clamp(const ZoneChunkRect& r, const ZoneChunkRect& bounds) {
    ZoneChunkRect out = {std::max(r.x0, bounds.x0), std::max(r.y0, bounds.y0), std::min(r.x1, bounds.x1),
                         std::min(r.y1, bounds.y1)};
    return out.x0 < out.x1 && out.y0 < out.y1 ? out : ZoneChunkRect{};
}

// The chunks of the next coarser level over `r`, with a chunk of margin on the low sides, where
// coarser props can reach into `r`.
ZoneChunkRect Coarser(const ZoneChunkRect& r) {
    return {(r.x0 >> 1) - 1, (r.y0 >> 1) - 1, (r.x1 + 1) >> 1, (r.y1 + 1) >> 1};
}

// Populates `windows` of levels 4 down to `minLevel`, then releases them again.
void Visit(CZones* zones, uint32_t minLevel, const ZoneChunkRect windows[ZONE_LEVEL_COUNT]) {
    for (uint32_t level = ZONE_LEVEL_COUNT; level-- > minLevel;)
        ZoneMapSetWindow(zones, level, windows[level]);
    for (uint32_t level = ZONE_LEVEL_COUNT; level-- > minLevel;)
        ZoneMapReleaseWindow(&zones->map, level);
}

}  // namespace

void ZonesGetPlacements(CZones* zones, uint32_t minLevel, bool skipZero, TArray<ZonePlacement>* placements) {
    ASSERT_MSG(zones, "zones");
    ASSERT_MSG(minLevel < ZONE_LEVEL_COUNT, "minMipLevel < ZONE_LEVEL_COUNT");
    ASSERT_MSG(placements, "placementArray");
    CZoneMap* map = &zones->map;
    ZonePopSetCollect(&zones->set, placements, skipZero);
    ZoneChunkRect shown[ZONE_LEVEL_COUNT] = {};
    for (uint32_t level = ZONE_LEVEL_COUNT; level-- > minLevel;) {
        shown[level] = map->levels[level].window;
        ZoneMapReleaseWindow(map, level);
    }
    const ZoneLevel& base = map->levels[minLevel];
    const auto step = int32_t(base.width);
    for (int32_t y = base.bounds.y0; y < base.bounds.y1; y += step) {
        for (int32_t x = base.bounds.x0; x < base.bounds.x1; x += step) {
            ZoneChunkRect windows[ZONE_LEVEL_COUNT] = {};
            windows[minLevel] = Clamp({x, y, x + step, y + step}, base.bounds);
            for (uint32_t level = minLevel + 1; level < ZONE_LEVEL_COUNT; ++level)
                windows[level] = Clamp(Coarser(windows[level - 1]), map->levels[level].bounds);
            Visit(zones, minLevel, windows);
        }
    }
    ZonePopSetCollect(&zones->set, nullptr, false);
    for (uint32_t level = ZONE_LEVEL_COUNT; level-- > minLevel;)
        ZoneMapSetWindow(zones, level, shown[level]);
    map->propsInvalid = 1;
}
