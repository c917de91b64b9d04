// Implements ZonePopulateChunk, ZoneChunkCoverage and ZonePopTestCoarser of zonepop.h: which zone
// layers grow in a chunk and the slot placement over them.
#include "engine/map/zones/zonepop.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "engine/map/zones/zonenoise.h"
#include "engine/map/zones/zones.h"

// Populating a chunk narrows in three passes: the zones filed over it, the layers of their
// definitions that grow at its level, and the slots each of those layers tries to fill. The passes
// hand over through two scratch arrays in the zone set, which must be empty on entry and are
// emptied at the end. Candidates run in the order found, and a slot taken by one is closed to
// those after it. Coarser levels have to be populated first, because finer props are tested
// against what the zone map already holds there.
const Vec2 ZONE_SLOTS[ZONE_SLOTS_PER_CHUNK] = {{0.6f, 0.8f}, {0.8f, 0.2f}, {0.4f, 0.4f}, {0.0f, 0.6f}, {0.2f, 0.0f}};

namespace {

const uint32_t PATTERN_RANDOM = 0;
const uint32_t PATTERN_NOISE_TWO_OCTAVES = 1;
const uint32_t PATTERN_NOISE_DOUBLE = 2;
const uint32_t PATTERN_NOISE_TWO_AND_HALF = 3;
const uint32_t PATTERN_FULL = 4;

// The edge doubles with each level: 96 units at level 0, 192 at level 1, 1536 at level 4.
float ChunkEdge(uint32_t level) {
    return ZONE_CHUNK_EDGE * float(1u << level);
}

// Collects the zones filed in the partition cell over the chunk, each once.
void FindZones(CZones* zones, uint32_t level, int32_t cx, int32_t cy) {
    CZoneSet* set = &zones->set;
    const ZoneChunkRect& bounds = zones->map.levels[level].bounds;
    // A partition cell spans one chunk of level 4.
    const uint32_t shift = ZONE_LEVEL_COUNT - 1 - level;
    // At level 1 the shift is 3, so the chunk 13 columns right of the bounds' left edge falls in
    // column 1. The chunk must lie within the bounds, or the unsigned difference wraps.
    const uint32_t column = uint32_t(cx - bounds.x0) >> shift;
    // Rows count downwards from the top edge, so the chunk at y1 - 1 is in row 0.
    const uint32_t row = uint32_t(bounds.y1 - cy - 1) >> shift;
    CPartition* partition = &set->partition;
    PartitionQueryRect(partition, {column, row, column + 1, row + 1});
    // A fresh stamp for each query marks the zones already taken, which spares clearing marks
    // between queries.
    const auto stamp = int32_t(++partition->m_queryStamp);
    for (PartitionCell* cell : partition->m_results) {
        for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
            auto* zone = static_cast<IZones::Zone*>(tag->object);
            if (zone->record.stamps[0] == stamp)
                continue;
            zone->record.stamps[0] = stamp;
            set->reusableZones.Add(zone);
        }
    }
}

// Candidates come out in zone order, then layer order, and that order is their priority for the
// slots. The coverage code is found once per zone and shared by its layers.
void FindCandidates(CZones* zones, uint32_t level, int32_t cx, int32_t cy) {
    CZoneSet* set = &zones->set;
    for (IZones::Zone* zone : set->reusableZones) {
        if (!zone->def)
            continue;
        uint8_t code = ZoneChunkCoverage(set, zone, level, cx, cy);
        if (code == ZONE_CELL_OUTSIDE)
            continue;
        for (uint32_t i = 0; i < zone->def->layerCount; ++i) {
            ZoneLayer* layer = &zone->def->layers[i];
            if (layer->level == level)
                set->reusableLayers.Add({zone, layer, code});
        }
    }
}

// How many props of the layer a slot may take by the layer's pattern: above 1 none.
float PatternFactor(uint32_t pattern, int32_t nx, int32_t ny, RandomMinStd* random) {
    switch (pattern) {
    case PATTERN_RANDOM:
        return RandomMinStdFloat(random);
    // The noise patterns read the same point for every slot of a chunk, so a sum above 1 keeps the
    // layer out of the whole chunk. Values of 0.6 and 0.5 give 1.1: no props.
    case PATTERN_NOISE_TWO_OCTAVES:
        return ZoneNoise(nx, ny, 0.5f) + ZoneNoise(nx, ny, 0.125f);
    case PATTERN_NOISE_DOUBLE:
        return 2.0f * ZoneNoise(nx, ny, 0.5f);
    // Passes 1 as soon as the noise exceeds 0.4, against 0.5 for the doubled pattern, and so
    // leaves larger gaps.
    case PATTERN_NOISE_TWO_AND_HALF:
        return 2.5f * ZoneNoise(nx, ny, 0.5f);
    // Draws nothing from the generator; the layer's density alone decides.
    case PATTERN_FULL:
        return 1.0f;
    default:
        // Loading refuses other patterns.
        ASSERT_MSG(false, "No valid case for switch variable 'pattern'");
        return 2.0f;
    }
}

// The probabilities are running sums: with {0.5, 1.0}, a draw of 0.3 picks model 0 and 0.7 picks
// model 1. The last model catches a draw above the final sum. The layer must have at least one
// model, or the fallback index wraps.
uint32_t PickModel(const ZoneLayer* layer, float r) {
    for (uint32_t m = 0; m < layer->modelCount; ++m) {
        if (layer->probability[m] >= r)
            return m;
    }
    return layer->modelCount - 1;
}

// What population needs of a model the first time the layer places it.
void ResolveModel(CZones* zones, ZoneLayer* layer, uint32_t m) {
    // Level 0 goes without model information; elsewhere a filled pointer means the work is done.
    if (layer->level == 0 || layer->info[m])
        return;
    const ZoneModelInfo* info = ZoneModelInfoGet(&zones->models, layer->names[m]);
    layer->info[m] = const_cast<ZoneModelInfo*>(info);
    layer->fadeDistance[m] = std::min(info->viewDistance, layer->fadeStart);
}

// The chunk's grid coordinates together with its lower corner and edge in world units, worked out
// once for all candidates.
struct ChunkSquare {
    uint32_t level;
    int32_t cx;
    int32_t cy;
    float x0;
    float y0;
    float edge;
};

// Tries the free slots of the chunk for one candidate; the props it places go to `props`.
void PlaceCandidate(CZones* zones, const ChunkSquare& chunk, const IZones::PopCandidate& candidate, bool collected,
                    bool used[ZONE_SLOTS_PER_CHUNK], ZoneProp props[ZONE_SLOTS_PER_CHUNK], uint32_t* count) {
    ZoneLayer* layer = candidate.layer;
    const IZones::Zone* zone = candidate.zone;
    if (!layer->modelCount)
        return;
    RandomMinStd random;
    // The layer is not part of the seed, so layers of one zone start from the same sequence in a
    // chunk. For chunk (3, 2), level 1 and zone seed 7 it is (12801 << 12) ^ 7 = 52432903. The
    // unsigned casts let negative coordinates shift by wrapping.
    RandomMinStdSeed(&random,
                     ((((uint32_t(chunk.cx) << 4) ^ uint32_t(chunk.cy)) << 8 ^ chunk.level) << 12) ^ zone->seed);
    const float s = layer->spacing;
    // The play left in a slot's square of 0.4 edges once the spacing is kept on both sides: edge
    // 192 and spacing 10 leave 56.8.
    const float span = 0.4f * chunk.edge - 2.0f * s;
    const auto nx = int32_t(uint32_t(chunk.cx) ^ zone->seed);
    const auto ny = int32_t(uint32_t(chunk.cy) ^ zone->seed);
    for (uint32_t i = 0; i < ZONE_SLOTS_PER_CHUNK; ++i) {
        // Skipped before any draw, so the numbers later slots get depend on what earlier
        // candidates took. Adding, dropping or moving a draw in this loop changes the props of
        // existing maps.
        if (used[i])
            continue;
        float u = PatternFactor(layer->pattern, nx, ny, &random);
        if (u > 1.0f)
            continue;
        // Density 0.8 with a factor of 0.5 accepts draws up to 0.4.
        if (layer->density * u < RandomMinStdFloat(&random))
            continue;
        float ox = span, oy = span;
        if (layer->pattern != PATTERN_FULL) {
            ox = RandomMinStdFloat(&random) * span;
            oy = RandomMinStdFloat(&random) * span;
        }
        // Slot 1 with a full pattern, edge 192 and spacing 10 lands at 153.6 + 56.8 + 10 = 220.4
        // along x, beyond the chunk's own square.
        const Vec2 p = {chunk.x0 + chunk.edge * ZONE_SLOTS[i].x + ox + s, chunk.y0 + chunk.edge * ZONE_SLOTS[i].y + oy + s};
        if (candidate.coverage != ZONE_CELL_INSIDE && !ZoneTestInside(&zones->set.bsp, zone->bspRoot, p, s))
            continue;
        if (chunk.level < ZONE_LEVEL_COUNT - 1 && ZonePopTestCoarser(&zones->map, p, s, chunk.level, chunk.cx, chunk.cy))
            continue;
        // Picked ahead of the terrain test, whose rules depend on the model's flags.
        const uint32_t m = PickModel(layer, RandomMinStdFloat(&random));
        // A z of 0 tells the orientation step that no slope test has supplied the normal.
        Vec3 normal = {0.0f, 0.0f, 0.0f};
        const uint32_t terrain = ZonePopTestTerrain(&zones->set, p, s, zone->height, layer->modelFlags[m], &normal);
        if (terrain & ZONE_TERRAIN_REJECT)
            continue;
        ResolveModel(zones, layer, m);
        ZonePopPlace(zones, &props[*count], collected, p, normal, layer, zone->height, m,
                     (terrain & ZONE_TERRAIN_SMALL) != 0, &random);
        ++*count;
        used[i] = true;
    }
}

// Whether the chunk's prop `prop` lies within the new prop's spacing plus its layer's exclusion.
bool Excludes(const ZoneProp& prop, const Vec2& p, float radius) {
    // Compares squares to avoid a root. Spacing 12 and exclusion 60 reach 72 units; a prop exactly
    // that far away is allowed.
    float dx = p.x - prop.position.x, dy = p.y - prop.position.y;
    float reach = radius + prop.layer->exclusion;
    return dx * dx + dy * dy < reach * reach;
}

}  // namespace

void ZonePopulateChunk(CZones* zones, uint32_t level, int32_t cx, int32_t cy) {
    CZoneSet* set = &zones->set;
    ASSERT_MSG(!set->reusableZones.Count(), "!m_reusableZoneArray.Count()");
    ASSERT_MSG(!set->reusableLayers.Count(), "!m_reusableLayerArray.Count()");
    FindZones(zones, level, cx, cy);
    FindCandidates(zones, level, cx, cy);
    if (set->reusableLayers.Count()) {
        const float edge = ChunkEdge(level);
        const ChunkSquare chunk = {level, cx, cy, edge * float(cx), edge * float(cy), edge};
        bool used[ZONE_SLOTS_PER_CHUNK] = {};
        ZoneProp props[ZONE_SLOTS_PER_CHUNK];
        uint32_t count = 0;
        // Read before the chunk is marked below, so all its candidates report under the same
        // answer.
        const bool collected = set->collect && ZonePopWasCollected(set, level, cx, cy);
        for (const IZones::PopCandidate& candidate : set->reusableLayers)
            PlaceCandidate(zones, chunk, candidate, collected, used, props, &count);
        if (set->collect && !collected)
            ZonePopMarkCollected(set, level, cx, cy);
        if (count)
            ZoneMapStoreChunk(&zones->map, level, cx, cy, count, used, props);
    }
    // Also needed when no layer was found, as the next call asserts that both arrays are empty.
    set->reusableZones.SetCount(0);
    set->reusableLayers.SetCount(0);
}

uint8_t ZoneChunkCoverage(const CZoneSet* set, const IZones::Zone* zone, uint32_t level, int32_t cx, int32_t cy) {
    // Coverage cells are two level-0 chunks wide. Level 0 takes the cell that holds the chunk: a
    // division truncating toward zero would take the neighbouring cell for chunks left of or below
    // the origin and skip the polygon test for props outside the zone.
    ZoneCellRect cells;
    if (level == 0) {
        cells = {cx >> 1, cy >> 1, (cx >> 1) + 1, (cy >> 1) + 1};
    } else {
        // A level-1 chunk is one coverage cell wide, a level-4 chunk eight.
        const int32_t side = 1 << (level - 1);
        cells = {cx * side, cy * side, (cx + 1) * side, (cy + 1) * side};
    }
    const ZoneCellRect& grid = zone->coverage;
    const ZoneCellRect in = {std::max(cells.x0, grid.x0), std::max(cells.y0, grid.y0), std::min(cells.x1, grid.x1),
                             std::min(cells.y1, grid.y1)};
    if (in.x0 >= in.x1 || in.y0 >= in.y1)
        return ZONE_CELL_OUTSIDE;
    const auto width = uint32_t(grid.x1 - grid.x0);
    bool anyInside = false;
    for (int32_t y = in.y0; y < in.y1; ++y) {
        for (int32_t x = in.x0; x < in.x1; ++x) {
            uint8_t code = ZoneCoverageAt(set, zone, uint32_t(y - grid.y0) * width + uint32_t(x - grid.x0));
            // One boundary cell settles it: props anywhere in the chunk then need the polygon
            // test.
            if (code == ZONE_CELL_BOUNDARY)
                return ZONE_CELL_BOUNDARY;
            anyInside = anyInside || code == ZONE_CELL_INSIDE;
        }
    }
    if (!anyInside)
        return ZONE_CELL_OUTSIDE;
    // Cells off the zone's grid count as outside. If the grid ends at cell 6, a chunk over cells 4
    // to 8 is a boundary chunk even when the cells it does have are all inside.
    const bool whole = in.x0 == cells.x0 && in.y0 == cells.y0 && in.x1 == cells.x1 && in.y1 == cells.y1;
    return whole ? ZONE_CELL_INSIDE : ZONE_CELL_BOUNDARY;
}

bool ZonePopTestCoarser(CZoneMap* map, const Vec2& p, float radius, uint32_t level, int32_t cx, int32_t cy) {
    // The coordinates are halved on each pass: from level 1, chunk 13 is tested against chunks 6,
    // 3 and 1.
    for (uint32_t i = level + 1; i < ZONE_LEVEL_COUNT; ++i) {
        // The parent chunk by a division truncating toward zero, as the maps' own tools place
        // ground cover: path maps count these props as obstacles and are checked against them.
        const int32_t q = (cx & 1) + 2 * (cy & 1);
        cx /= 2;
        cy /= 2;
        ZoneProp* first;
        uint32_t slots;
        const uint32_t count = ZoneMapGetChunk(map, i, cx, cy, &first, &slots);
        for (uint32_t k = 0; k < count; ++k) {
            if (Excludes(first[k], p, radius))
                return true;
        }
        const ZoneChunkRect& bounds = map->levels[i].bounds;
        // Slot 0 spans 0.8 to 1.2 edges in y, so the prop of the chunk below can stand in this
        // one's lower right quadrant.
        if (q == 1 && cy > bounds.y0 && ZoneMapGetChunk(map, i, cx, cy - 1, &first, &slots) && (slots & 1) &&
            Excludes(first[0], p, radius))
            return true;
        // Slot 1 likewise crosses the right edge, into the lower left quadrant of the next chunk.
        // Its prop comes second if slot 0 is taken too, otherwise first.
        if (q == 0 && cx > bounds.x0 && ZoneMapGetChunk(map, i, cx - 1, cy, &first, &slots) && (slots & 2) &&
            Excludes(first[(slots & 1) ? 1 : 0], p, radius))
            return true;
    }
    return false;
}
