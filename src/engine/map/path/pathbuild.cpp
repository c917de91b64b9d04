// Implements PathBuildCollect and PathBuildMaps of pathbuild.h: the segments, seeds and portal
// records of the ground and of every pathable prop layer gathered from the traced terrain and the
// outlines, then every path map built in index order into the path-map record.
#include <cmath>
#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/map/path/pathbuildint.h"

namespace {

// Seeds are stored as floats rounded to whole units; beyond this they lose that precision.
const float SEED_LIMIT = 131071.0f;
// Segments and portal records store the map index in 16 bits. A layer of 65536 would wrap to 0 and
// land in the ground map, so larger ones are refused before the cast.
const uint32_t MAX_MAPS = 0xFFFF;

// Both comparisons are false for NaN, so a NaN coordinate is refused as well as an infinite one.
// The limit itself is outside the range.
bool SeedInRange(float v) {
    return v < SEED_LIMIT && v > -SEED_LIMIT;
}

// Whole units, then toward zero to a multiple of 4.
double SeedCoordinate(float v) {
    // Rounding comes first: 3.6 becomes 4 and stays 4, while plain truncation would give 0.
    // Integer division then drops toward zero, so 7 gives 4 and -7 gives -4.
    return double(MathRoundToInt(v) / 4 * 4);
}

// Turns one outline edge into a segment with its upper end first, and adds a portal record if the
// starting point carries the portal flag. Flags and layer come from `point` alone; `next` supplies
// only the other end.
void AddPropSegment(const PropCollisionPoint& point, const PropCollisionPoint& next, uint32_t portalBase,
                    TArray<PathSegment>* segments, TArray<PathPortalRecord>* portals) {
    bool nextUpper = next.y > point.y || (next.y == point.y && next.x >= point.x);
    const PropCollisionPoint& upper = nextUpper ? next : point;
    const PropCollisionPoint& lower = nextUpper ? point : next;
    PathVec2d vector = {double(lower.x) - upper.x, double(lower.y) - upper.y};
    // Skipped without failing the build. If a layer loses all its segments this way, PathBuildMaps
    // finds the gap and refuses the map.
    if (vector.x == 0 && vector.y == 0) {
        LogMsg(0, "Degenerate pathing segment at (%g, %g)", double(point.x), double(point.y));
        return;
    }
    PathSegment segment = {{upper.x, upper.y}, {lower.x, lower.y}, vector, uint16_t(point.layer), PATH_NO_PORTAL};
    if (point.flags & PROP_POINT_PORTAL) {
        // The index counts from the layer's first portal, because PathBuildMap receives only that
        // layer's run. With portalBase 5 and 7 records so far, the segment gets 2. It must be
        // taken before the record is added.
        segment.portal = uint16_t(portals->Count() - portalBase);
        uint8_t direction = 0;
        // The direction flags are relative to the walk from point to next, the stored bits to the
        // upper and lower ends. When next is the upper end DIR_A gives 0x4, otherwise 0x2; DIR_B
        // gives the opposite bit, and both flags set both bits.
        if (point.flags & PROP_POINT_DIR_A)
            direction |= nextUpper ? 0x4 : 0x2;
        if (point.flags & PROP_POINT_DIR_B)
            direction |= nextUpper ? 0x2 : 0x4;
        portals->Add({uint16_t(point.layer), point.targetLayer, point.portal, direction, {0, 0}});
    }
    segments->Add(segment);
}

// Expects the points grouped by layer in ascending order, since PathBuildMaps consumes segments,
// portals and seeds as consecutive runs. The portal list has to be empty on entry, as layer 0
// starts with portalBase 0.
bool AddPropVertices(const TArray<PropCollisionPoint>& points, TArray<PathSegment>* segments,
                     TArray<PathPortalRecord>* portals, TArray<PathSeed>* seeds) {
    uint32_t layer = 0;
    uint32_t portalBase = 0;
    for (uint32_t i = 0; i < points.Count(); ++i) {
        const PropCollisionPoint& point = points[i];
        if (point.layer > MAX_MAPS || point.targetLayer > MAX_MAPS || !std::isfinite(point.x) ||
            !std::isfinite(point.y)) {
            LogMsg(2, "Path: Invalid pathing point at (%g, %g) on layer %u", double(point.x), double(point.y),
                   point.layer);
            return false;
        }
        if (point.layer != layer) {
            layer = point.layer;
            portalBase = portals->Count();
        }
        // A seed point starts no segment, and an open point ends its polyline. The last point has
        // no successor, so it starts none either. The successor's coordinates are checked on its
        // own turn, where a bad one refuses the whole input.
        if (point.flags & PROP_POINT_SEED)
            seeds->Add({point.x, point.y, int32_t(point.layer)});
        else if (!(point.flags & PROP_POINT_OPEN) && i + 1 < points.Count())
            AddPropSegment(point, points[i + 1], portalBase, segments, portals);
    }
    return true;
}

// The length of the run of entries with map index `map` from `first` on.
template <class T>
uint32_t RunOf(const T* entries, uint32_t count, uint32_t first, uint32_t map) {
    uint32_t end = first;
    while (end < count && uint32_t(entries[end].map) == map)
        ++end;
    return end - first;
}

}  // namespace

bool PathBuildCollect(const PathBuildInput& input, uint32_t startCount, const Vec2* starts, MsProgress*,
                      TArray<PathSegment>* segments, TArray<PathPortalRecord>* portals, TArray<PathSeed>* seeds) {
    // The product is taken in 64 bits. In 32 bits, dimensions of 65536 by 65536 would wrap to 0
    // and match an empty height list.
    if (uint64_t(input.heightDims[0]) * input.heightDims[1] != input.heights.Count()) {
        LogMsg(2, "Path: Height map does not match its dimensions");
        return false;
    }
    for (uint32_t i = 0; i < startCount; ++i) {
        if (!SeedInRange(starts[i].x) || !SeedInRange(starts[i].y)) {
            LogMsg(2, "Path: Start point out of range");
            return false;
        }
    }
    // x0 and y1, the top left corner of the rectangle, because the height rows run from the top
    // down.
    const Vec2 origin = {input.rect[0], input.rect[3]};
    // The trace goes first so that the ground's segments lead the list, ahead of those from the
    // outlines. It gets the start points as they are; only the seeds are snapped to multiples of
    // 4.
    if (!PathTraceEdges(input.level, input.heightDims, input.heights.Ptr(), origin, (input.flags & 1) != 0, startCount,
                        starts, input.portalPoints.Count() / 2,
                        reinterpret_cast<const Vec2*>(input.portalPoints.Ptr()), segments))
        return false;
    // Checked before the outlines are added, as their segments would hide an empty ground trace.
    if (!segments->Count()) {
        LogMsg(2, "Path: The terrain has no walkable outline");
        return false;
    }
    for (uint32_t i = 0; i < startCount; ++i)
        seeds->Add({SeedCoordinate(starts[i].x), SeedCoordinate(starts[i].y), 0});
    return AddPropVertices(input.points, segments, portals, seeds);
}

bool PathBuildMaps(uint32_t layerCount, const TArray<PathSegment>& segments, const TArray<PathPortalRecord>& portals,
                   const TArray<PathSeed>& seeds, MsProgress* progress, TArray<uint8_t>* buffer) {
    // The number of maps is known only after the loop. The place is kept as an offset, since the
    // buffer's storage may move while the maps are appended.
    uint32_t countAt = buffer->Count();
    const uint8_t placeholder[4] = {};
    buffer->AddRange(placeholder, 4);
    PathPortalEnds portalEnds;
    uint32_t segment = 0, portal = 0, seed = 0;
    uint32_t built = 0;
    bool ok = true;
    // The three cursors advance together, one run per map. Segments drive the loop, so map indices
    // must start at 0 and have no gaps: after map 0, a segment of map 2 stops the build at map 1.
    // Portal and seed runs may be empty.
    for (uint32_t map = 0; segment < segments.Count(); ++map) {
        if (segments[segment].map != map) {
            LogMsg(2, "Path: No pathing segments for path map %u", map);
            ok = false;
            break;
        }
        uint32_t segmentRun = RunOf(segments.Ptr(), segments.Count(), segment, map);
        uint32_t portalRun = RunOf(portals.Ptr(), portals.Count(), portal, map);
        uint32_t seedRun = RunOf(seeds.Ptr(), seeds.Count(), seed, map);
        // The ground map takes the whole share of the progress; the maps after it add nothing.
        MsProgressBegin(progress, map == 0 ? 1.0f : 0.0f);
        bool mapBuilt = PathBuildMap(map, segmentRun, segments.Ptr() + segment, portalRun, portals.Ptr() + portal,
                                     seedRun, seeds.Ptr() + seed, progress, &portalEnds, buffer);
        MsProgressEnd(progress);
        if (!mapBuilt) {
            LogMsg(2, "Failed to build path map for map index %d", int(map));
            ok = false;
            break;
        }
        ++built;
        segment += segmentRun;
        portal += portalRun;
        seed += seedRun;
    }
    std::memcpy(buffer->Ptr() + countAt, &built, 4);
    if (!ok)
        return false;
    // The loader refuses portals into path maps the chunk does not have.
    for (const PathPortalRecord& record : portals) {
        if (record.otherMap >= built) {
            LogMsg(2, "Path: Portal %u of path map %u leads to path map %u of %u", record.portalId, record.map,
                   record.otherMap, built);
            return false;
        }
    }
    if (built < layerCount) {
        LogMsg(2,
               "This map has %u pathable props but only %u pathing maps were built. This can happen when there are "
               "props that have nothing but degenerate pathing segments. Check for props that have been placed in "
               "ways that would invalidate their pathing.  For example a horizontal walkable plane that has been "
               "rotated making it vertical would cause this error.Check MapEdit.log for the locations of the "
               "degenerate pathing data.",
               layerCount, built);
        return false;
    }
    return true;
}
