// Implements ZonePopTestTerrain, ZonePopPlace and ZonePopOrient of zonepop.h: what the terrain
// allows at a point, and the placed prop's height, orientation, scale and model.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terraingrid.h"
#include "engine/map/terrain/terrainquery.h"
#include "engine/map/terrain/terraintile.h"
#include "engine/map/zones/zonepop.h"
#include "engine/map/zones/zones.h"
#include "engine/model/model.h"

namespace {

// Decides whether the terrain lets a prop stand at a point, and fills in the prop placed there.
// ZonePopTestTerrain turns point and radius into a rectangle of tiles, runs the tile, height and
// slope tests, and returns reject, small or 0. ZonePopPlace sets the height, orients the prop
// through ZonePopOrient, and gives it a cluster id at level 0 or a scaled model at other levels.
// While the zone set has a collector, no model is created and the placement can be reported
// instead. Angle and scale come from one random stream, so the order of draws decides the result.
const float TILE = 96.0f;
// Tile flags the models ask about.
const uint32_t TILE_FLAG_2 = 0x2;
const uint32_t TILE_FLAG_40 = 0x40;
// The slope tests compare (nx^2 + ny^2) x k with nz^2: tan^2 of 30 and 60 degrees, inverted.
const float FLAT_SLOPE_FACTOR = 2.9929001f;
const float STEEP_SLOPE_FACTOR = 0.332929f;
const float WELL_ABOVE = 120.0f;
const float BELOW_MARGIN = 16.0f;
// Props this small, standing on the terrain, are made as small models.
const float SMALL_RADIUS = 76.8f;
const uint32_t MODEL_CREATE_SMALL = 0x40;
const uint32_t RENDER_GROUP = 8;
const float TWO_PI = 6.2831855f;
const float LEAN = 0.35f;
const uint32_t ORIENT_FLAGS = ZONE_MODEL_ALONG_NORMAL | ZONE_MODEL_STEEP_ONLY | ZONE_MODEL_LEAN;

// The tiles and vertices under the footprint of a prop of `radius` at `p`, which lies on the map,
// with one tile of margin on the right and below; false when nothing is left.
bool Footprint(const CZoneSet* set, const Vec2& p, float radius, TerrainVertexRect* rect) {
    const float* map = set->rect;
    float fx0 = std::fmax(p.x - radius, map[0]), fy0 = std::fmax(p.y - radius - TILE, map[1]);
    float fx1 = std::fmin(p.x + radius + TILE, map[2]), fy1 = std::fmin(p.y + radius, map[3]);
    // Columns count from the left edge, rows down from the top edge map[3]; the ends are
    // exclusive. On a map of -6144 to 6144, a radius of 48 at (0, 0) spans x -48 to 144, which
    // gives columns 63 to 66, and rows 63 to 66 likewise.
    float c0 = std::floor((fx0 - map[0]) / TILE), c1 = std::ceil((fx1 - map[0]) / TILE);
    float r0 = std::floor((map[3] - fy1) / TILE), r1 = std::ceil((map[3] - fy0) / TILE);
    // A negative spacing from a map file turns the footprint inside out: nothing to test.
    const TerrainVertexRect all = TerrainGetVertexRect(set->terrain);
    // Clamp before the casts below: converting a negative float to uint32_t is undefined, and the
    // terrain's own grid bounds the ends.
    c0 = std::fmax(c0, 0.0f);
    r0 = std::fmax(r0, 0.0f);
    c1 = std::fmin(c1, float(all.x1));
    r1 = std::fmin(r1, float(all.y1));
    if (!(c0 < c1 && r0 < r1))
        return false;
    *rect = {uint32_t(c0), uint32_t(r0), uint32_t(c1), uint32_t(r1)};
    return true;
}

// True at the first tile that fails: one with flag 2 when the model does not accept it, or one
// without flag 40 when the model needs it. A single bad tile under the footprint is enough.
bool TilesForbid(const Terrain* terrain, const TerrainVertexRect& rect, uint32_t flags) {
    uint32_t flagCount;
    const uint32_t* tileFlags = TerrainGetTiles(terrain, &flagCount);
    MapGridIter iter;
    TerrainGetTileRect(&iter, terrain, rect);
    const uint32_t samples = (rect.x1 - rect.x0) * (rect.y1 - rect.y0);
    for (uint32_t i = 0; i < samples; ++i, MapIterNext(&iter)) {
        // A tile id the terrain has no type for has no flags.
        const uint32_t id = *iter.cur;
        const uint32_t tile = id < flagCount ? tileFlags[id] : 0;
        if (((tile & TILE_FLAG_2) && !(flags & ZONE_MODEL_ON_TILE_FLAG2)) ||
            ((flags & ZONE_MODEL_NEEDS_TILE_FLAG40) && !(tile & TILE_FLAG_40)))
            return true;
    }
    return false;
}

// Picks one rule by flag, the well-above one taking precedence, and applies it to every vertex in
// the rectangle. With a reference height of 0, a well-above model needs z of at least 120, an at-
// or above-reference model at least 0, and a model with none of these flags at most -16.
bool HeightsForbid(const Terrain* terrain, const TerrainVertexRect& rect, float height, uint32_t flags) {
    MapGridIter iter;
    TerrainClipRect(&iter, terrain, rect);
    const uint32_t samples = (rect.x1 - rect.x0) * (rect.y1 - rect.y0);
    for (uint32_t i = 0; i < samples; ++i, MapIterNext(&iter)) {
        float z;
        // The cell holds the bits of a float; copying the bytes reads them as one, where a plain
        // assignment could convert the integer value.
        std::memcpy(&z, iter.cur, sizeof(z));
        if (flags & ZONE_MODEL_WELL_ABOVE_REFERENCE) {
            if (z < height + WELL_ABOVE)
                return true;
        } else if (flags & (ZONE_MODEL_AT_REFERENCE | ZONE_MODEL_ABOVE_REFERENCE)) {
            if (z < height)
                return true;
        } else if (z > height - BELOW_MARGIN) {
            return true;
        }
    }
    return false;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void OrientDefault(float angle, ZoneProp* prop) {
    prop->forward = {std::cos(angle), std::sin(angle), 0.0f};
    prop->up = {0.0f, 0.0f, -1.0f};
}

// The scale drawn for the layer's variation: steps of 1/250 about 1, or only below 1.
float DrawScale(const ZoneLayer* layer, uint32_t flags, RandomMinStd* random) {
    // Without variation nothing is drawn from the stream. With v = 0.2 and a draw of 0.75 the
    // spread is 0.5, giving 1.1, or step 275 of 1/250; for a shrinking model a draw of 0.5 gives
    // 0.9.
    const float v = layer->scale;
    if (v == 0.0f)
        return 1.0f;
    const float c = RandomMinStdFloat(random);
    const float spread = (flags & ZONE_MODEL_ONLY_SHRINK) ? c - 1.0f : 2.0f * c - 1.0f;
    return float(std::lround((v * spread + 1.0f) * 250.0f)) * 0.004f;
}

// Needs the finished prop, since it copies position, forward and up. The size is the model's
// collision radius times the scale; the information comes from the model table when the layer has
// none at hand.
void Report(CZones* zones, const ZoneProp& prop, const ZoneLayer* layer, uint32_t m, float scale) {
    CZoneSet* set = &zones->set;
    const ZoneModelInfo* info = layer->info[m] ? layer->info[m] : ZoneModelInfoGet(&zones->models, layer->names[m]);
    const float size = scale * info->collisionRadius;
    if (set->skipZero && size == 0.0f)
        return;
    set->collect->Add({layer->names[m], prop.position, prop.forward, prop.up, size, scale});
}

}  // namespace

// Writes `normal` only when a slope flag is set; otherwise the caller's value stays as it was, and
// ZonePopOrient takes a z of 0 to mean that the normal has still to be queried.
uint32_t ZonePopTestTerrain(const CZoneSet* set, const Vec2& p, float radius, float height, uint32_t flags,
                            Vec3* normal) {
    const float* map = set->rect;
    // The range is half open, so a point on the right or top edge is rejected. Negating the whole
    // test also rejects NaN coordinates.
    if (!(p.x >= map[0] && p.x < map[2] && p.y >= map[1] && p.y < map[3]) || !set->terrain)
        return ZONE_TERRAIN_REJECT;
    const Terrain* terrain = set->terrain;
    TerrainVertexRect rect;
    // An empty footprint accepts the point at once, without a slope test and without the small
    // flag.
    if (!Footprint(set, p, radius, &rect))
        return 0;
    if (TilesForbid(terrain, rect, flags))
        return ZONE_TERRAIN_REJECT;
    if (!(flags & ZONE_MODEL_NO_HEIGHT_TEST) && HeightsForbid(terrain, rect, height, flags))
        return ZONE_TERRAIN_REJECT;
    if (flags & (ZONE_MODEL_FLAT_ONLY | ZONE_MODEL_STEEP_ONLY)) {
        TerrainQueryNormal(terrain, p, normal);
        const float level = normal->x * normal->x + normal->y * normal->y, vertical = normal->z * normal->z;
        // The flat test wins when both flags are set. A 45 degree slope has level = vertical =
        // 0.5, so it fails either one: 1.5 > 0.5 for flat, 0.17 < 0.5 for steep.
        if ((flags & ZONE_MODEL_FLAT_ONLY) ? level * FLAT_SLOPE_FACTOR > vertical
                                           : level * STEEP_SLOPE_FACTOR < vertical)
            return ZONE_TERRAIN_REJECT;
    }
    return radius <= SMALL_RADIUS && TerrainPointToTile(terrain, p) ? ZONE_TERRAIN_SMALL : 0;
}

void ZonePopOrient(const Terrain* terrain, const Vec2& p, const Vec3& normal, uint32_t flags, float angle,
                   ZoneProp* prop) {
    if (!(flags & ORIENT_FLAGS)) {
        OrientDefault(angle, prop);
        return;
    }
    Vec3 n = normal;
    // A z of 0 stands for a normal not yet queried.
    if (n.z == 0.0f)
        TerrainQueryNormal(terrain, p, &n);
    // Steep-only props ignore the angle: they stand upright and face along the horizontal part of
    // the normal. On level ground that part is zero and gives no direction, hence the fallback.
    if (flags & ZONE_MODEL_STEEP_ONLY) {
        if (n.x == 0.0f && n.y == 0.0f) {
            OrientDefault(angle, prop);
            return;
        }
        MathNormalizeCopy3(&prop->forward, {n.x, n.y, 0.0f});
        prop->up = {0.0f, 0.0f, -1.0f};
        return;
    }
    // Lean mixes 35% of the normal with 65% of straight up. A normal of (0.6, 0, -0.8), tilted 37
    // degrees, becomes (0.21, 0, -0.93) before normalising, about 13 degrees. The along-normal
    // flag takes precedence and keeps the full normal.
    if (!(flags & ZONE_MODEL_ALONG_NORMAL))
        MathNormalizeCopy3(&n, {LEAN * n.x, LEAN * n.y, LEAN * n.z - (1.0f - LEAN)});
    Vec3 b;
    // The cross product vanishes when the normal is parallel to the horizontal heading, and no
    // frame can be built from it.
    MathNormalizeCopy3(&b, Cross(n, {std::cos(angle), std::sin(angle), 0.0f}));
    if (b.x == 0.0f && b.y == 0.0f && b.z == 0.0f) {
        OrientDefault(angle, prop);
        return;
    }
    Vec3 a;
    MathNormalizeCopy3(&a, Cross(b, n));
    prop->forward = {a.y, b.y, n.y};
    prop->up = {a.z, b.z, n.z};
}

void ZonePopPlace(CZones* zones, ZoneProp* prop, bool collected, const Vec2& p, const Vec3& normal,
                  const ZoneLayer* layer, float height, uint32_t modelIndex, bool small, RandomMinStd* random) {
    ASSERT_MSG(modelIndex < ZONE_LAYER_MAX_MODELS, "modelIndex < 256");
    const uint32_t flags = layer->modelFlags[modelIndex];
    const Terrain* terrain = zones->set.terrain;
    const bool collecting = zones->set.collect != nullptr;
    float z = height;
    // Props at the reference keep `height` as their z; the others take the terrain's altitude at
    // the point.
    if (!(flags & ZONE_MODEL_AT_REFERENCE))
        TerrainQueryAltitude(terrain, {p.x, p.y, 0.0f}, &z, nullptr);
    *prop = {};
    prop->position = {p.x, p.y, z};
    prop->fadeTimer = 1.5f;
    prop->opacity = 1.0f;
    prop->mipLevel = uint8_t(layer->level);
    prop->modelIndex = uint8_t(modelIndex);
    prop->layer = layer;
    prop->stamp = 0xFFFFFFFF;
    float scale = 1.0f;
    // Level 0 props get no model of their own and draw only an angle; their scale stays 1.
    if (layer->level == 0) {
        ZonePopOrient(terrain, p, normal, flags, RandomMinStdFloat(random) * TWO_PI, prop);
        // A model the cluster list lacks has no cluster to be drawn in.
        const ZoneModelEntry* entry = ZoneModelsFind(&zones->models, layer->names[modelIndex]);
        prop->clusterModel = entry ? entry->id : 0;
    } else {
        // Only the model is left out while collecting. The angle and scale are still drawn, in the
        // same order, so reported placements match those made with models.
        if (!collecting) {
            const float at[3] = {p.x, p.y, z};
            prop->model = ModelCreate(layer->names[modelIndex], at, small ? MODEL_CREATE_SMALL : 0, nullptr);
            if (prop->model)
                ModelSetRenderGroup(prop->model, RENDER_GROUP);
        }
        // The angle must be drawn before the scale; swapping them would change both for a given
        // seed.
        ZonePopOrient(terrain, p, normal, flags, RandomMinStdFloat(random) * TWO_PI, prop);
        scale = DrawScale(layer, flags, random);
        // Computed from the prop, so its position has to be set by now.
        prop->opacity = ZoneMapComputeOpacity(&zones->map, *prop);
        if (prop->model) {
            ModelSetPosition(prop->model, &prop->position.x, &prop->forward.x, &prop->up.x);
            ModelSetScale(prop->model, scale);
            ModelSetImpostorDistance(prop->model, layer->fadeDistance[modelIndex]);
            ModelSetAlpha(prop->model, uint32_t(std::lround(prop->opacity * 255.0f)));
        }
    }
    // Comes last because the report takes the final orientation and scale.
    if (collecting && !collected && !(flags & ZONE_MODEL_NOT_COLLECTED))
        Report(zones, *prop, layer, modelIndex, scale);
}
