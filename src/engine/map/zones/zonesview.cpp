// Implements the per-frame part of zones.h: moving the level windows with the camera, listing
// what each view sees, and animating and fading the props gathered for a view.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/map/mapvis.h"
#include "engine/map/props/props.h"
#include "engine/map/zones/zoneclusters.h"
#include "engine/map/zones/zones.h"

namespace {

const float SPEED_FACTORS[4] = {1.0f, 1.01f, 0.99f, 1.005f};
// A camera step of more than this many tiles recentres every level at once.
const int32_t JUMP_TILES = 32;
// Props this low, or marked see-through, never hide the focus.
const float OBSTRUCT_MIN_HEIGHT = 36.0f;
const uint32_t TILES_PER_TERRAIN_CHUNK = 32;
// The visibility window spans 25 terrain chunks; the camera's is the 13th.
const int32_t VIS_CAMERA_CHUNK = 12;

int32_t TileOf(float v) {
    return int32_t(std::floor(v / ZONE_CHUNK_EDGE));
}

// Recentres the levels whose chunk under the camera changed (all of them after a jump).
void FollowCamera(CZones* zones, const Vec3& oldCamera, const Vec3& camera) {
    int32_t ox = TileOf(oldCamera.x), oy = TileOf(oldCamera.y);
    int32_t tx = TileOf(camera.x), ty = TileOf(camera.y);
    if (ox == tx && oy == ty)
        return;
    bool jump = std::abs(int64_t(tx) - ox) > JUMP_TILES || std::abs(int64_t(ty) - oy) > JUMP_TILES;
    for (uint32_t level = ZONE_LEVEL_COUNT - 1; level > 0; --level) {
        if (jump || (ox >> level) != (tx >> level) || (oy >> level) != (ty >> level))
            ZoneMapRecentre(zones, level, tx >> level, ty >> level);
    }
    // Level 0 moves by whole 4 x 4 blocks, which its cluster models cover.
    if (jump)
        ZoneMapRecentre(zones, 0, tx & ~3, ty & ~3);
    else if (ox / 4 != tx / 4 || oy / 4 != ty / 4)
        ZoneMapRecentre(zones, 0, tx / 4 * 4, ty / 4 * 4);
}

bool VisBit(const uint32_t* words, uint32_t wordsPerRow, uint32_t column, uint32_t row) {
    return (words[row * wordsPerRow + column / 32] >> (column % 32)) & 1;
}

// The visibility bits of level `level` - 1 of the window around terrain chunk (chunkX, chunkY),
// whose cells are the chunks of zone level `level` (1..4).
struct VisWindow {
    const uint32_t* normal;
    const uint32_t* reflect;
    uint32_t size;  // cells a side
    uint32_t wordsPerRow;
    int64_t columnBase;
    int64_t rowBase;

    VisWindow(const CZoneMap* map, uint32_t level, int32_t chunkX, int32_t chunkY) {
        const uint32_t visLevel = level - 1;
        ASSERT_MSG(visLevel < MAP_VIS_MIP_LEVELS, "visLevel < MAP_VIS_MIP_LEVELS");
        const uint32_t *normalTerm, *reflectTerm;
        normal = MapGetVisLevel(MAP_VIS_NORMAL, visLevel, &normalTerm);
        reflect = MapGetVisLevel(MAP_VIS_REFLECT, visLevel, &reflectTerm);
        size = MAP_CX >> visLevel;
        wordsPerRow = (size + 31) / 32;
        ASSERT_MSG(normal + size * wordsPerRow <= normalTerm,
                   "visNrmPtr >= visMapNormal && visNrmPtr < visMapNormalTerm");
        ASSERT_MSG(reflect + size * wordsPerRow <= reflectTerm,
                   "visRefPtr >= visMapReflect && visRefPtr < visMapReflectTerm");
        const ZoneLevel& zl = map->levels[level];
        const int32_t chunksPerTerrainChunk = int32_t(TILES_PER_TERRAIN_CHUNK >> level);
        columnBase = int64_t(zl.bounds.x0) + int64_t(chunkX - VIS_CAMERA_CHUNK) * chunksPerTerrainChunk;
        rowBase = int64_t(zl.bounds.y1) - 1 - int64_t(chunkY - VIS_CAMERA_CHUNK) * chunksPerTerrainChunk;
    }
    // Whether each view sees chunk (cx, cy) of the level; false for both beyond the window (the
    // bits past a row's end belong to the next row).
    bool Seen(int32_t cx, int32_t cy, bool seen[2]) const {
        const int64_t column = cx - columnBase, row = rowBase - cy;
        if (column < 0 || row < 0 || column >= int64_t(size) || row >= int64_t(size))
            return false;
        seen[0] = VisBit(normal, wordsPerRow, uint32_t(column), uint32_t(row));
        seen[1] = VisBit(reflect, wordsPerRow, uint32_t(column), uint32_t(row));
        return seen[0] || seen[1];
    }
};

// Lists the props of level `level` (1..4) whose chunk either view sees.
void ListVisibleProps(CZoneMap* map, uint32_t level, int32_t chunkX, int32_t chunkY) {
    const VisWindow vis(map, level, chunkX, chunkY);
    const ZoneLevel& zl = map->levels[level];
    for (int32_t cy = zl.window.y0; cy < zl.window.y1; ++cy) {
        for (int32_t cx = zl.window.x0; cx < zl.window.x1; ++cx) {
            bool seen[2];
            if (!vis.Seen(cx, cy, seen))
                continue;
            ZoneProp* first;
            uint32_t slots;
            uint32_t count = ZoneMapGetChunk(map, level, cx, cy, &first, &slots);
            for (uint32_t view = 0; view < 2; ++view)
                for (uint32_t i = 0; seen[view] && i < count; ++i)
                    map->visibleProps[view].Add(first + i);
        }
    }
}

}  // namespace

void ZoneClustersCollectVisible(CZoneMap* map, int32_t chunkX, int32_t chunkY) {
    // A cluster's block is a chunk of level 2.
    const uint32_t blockLevel = 2;
    const VisWindow vis(map, blockLevel, chunkX, chunkY);
    const ZoneChunkRect& w = map->levels[0].window;
    const auto side = int32_t(ZONE_CLUSTER_CHUNKS);
    for (int32_t by = w.y0 & ~(side - 1); by < w.y1; by += side) {
        for (int32_t bx = w.x0 & ~(side - 1); bx < w.x1; bx += side) {
            ZoneCluster* cluster = ZoneClusterOf(map, bx, by);
            bool seen[2];
            if (!cluster->model || !vis.Seen(bx / side, by / side, seen))
                continue;
            for (uint32_t view = 0; view < 2; ++view) {
                if (seen[view])
                    map->visibleClusters[view].Add(cluster);
            }
        }
    }
}

namespace {

void ListVisible(CZoneMap* map) {
    Vec3 toFocus = {map->focus.x - map->camera.x, map->focus.y - map->camera.y, map->focus.z - map->camera.z};
    map->viewDistance = std::sqrt(toFocus.x * toFocus.x + toFocus.y * toFocus.y + toFocus.z * toFocus.z);
    float scale = map->viewDistance > 0.0f ? 1.0f / map->viewDistance : 0.0f;
    map->viewDir = {toFocus.x * scale, toFocus.y * scale, toFocus.z * scale};
    // fmax and fmin take the map's edge for a camera that is not a number.
    float x = std::fmin(std::fmax(map->camera.x, map->rect[0]), map->rect[2] - 1.0f);
    float y = std::fmin(std::fmax(map->camera.y, map->rect[1]), map->rect[3] - 1.0f);
    auto chunkX = int32_t(uint32_t(std::floor((x - map->rect[0]) / ZONE_CHUNK_EDGE)) / TILES_PER_TERRAIN_CHUNK);
    auto chunkY = int32_t(uint32_t(std::floor((map->rect[3] - y) / ZONE_CHUNK_EDGE)) / TILES_PER_TERRAIN_CHUNK);
    for (uint32_t view = 0; view < 2; ++view) {
        map->visibleProps[view].SetCount(0);
        map->visibleClusters[view].SetCount(0);
    }
    for (uint32_t level = 1; level < ZONE_LEVEL_COUNT; ++level)
        ListVisibleProps(map, level, chunkX, chunkY);
    ZoneClustersCollectVisible(map, chunkX, chunkY);
}

bool SameXY(const Vec3& a, const Vec3& b) {
    return a.x == b.x && a.y == b.y;
}

bool Same(const Vec3& a, const Vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Whether the prop stands between the camera and its focus: its circle of the layer's spacing
// meets the ground line to the focus and the view ray hits one of its render models.
bool Obstructs(const CZones* zones, const ZoneProp& prop, const HGrModel* drawn, uint32_t drawnCount) {
    const CZoneMap& map = zones->map;
    if (zones->updatesDisabled || !drawnCount || map.viewDistance <= 0.0f)
        return false;
    const ZoneModelInfo* info = prop.layer->info[prop.modelIndex];
    if (!info || info->seeThrough || !(info->height > OBSTRUCT_MIN_HEIGHT))
        return false;
    MathCircle circle = {prop.position.x, prop.position.y, prop.layer->spacing};
    float t0, t1;
    if (!MathIntersectSegmentCircle2(circle, {map.camera.x, map.camera.y},
                                     {map.focus.x - map.camera.x, map.focus.y - map.camera.y}, &t0, &t1))
        return false;
    for (uint32_t i = 0; i < drawnCount; ++i) {
        float distance = map.viewDistance;
        if (GrModelPick(drawn[i], map.camera, map.viewDir, 0.0f, &distance, 0))
            return true;
    }
    return false;
}

void UpdateOpacity(CZones* zones, ZoneProp* prop, float elapsed, const HGrModel* drawn, uint32_t drawnCount) {
    ASSERT_MSG(prop->mipLevel > 0, "level > 0");
    ASSERT_MSG(prop->opacity <= 1.0f, "prop->opacity <= 1.0f");
    ASSERT_MSG(prop->opacity >= 0.0f, "prop->opacity >= 0.0f");
    const CZoneMap& map = zones->map;
    float dx = prop->position.x - map.camera.x;
    float dy = prop->position.y - map.camera.y;
    float fadeStart = prop->layer->fadeStart;
    float opacity = prop->opacity;
    if (dx * dx + dy * dy > fadeStart * fadeStart)
        opacity = ZoneMapComputeOpacity(&map, *prop);
    else if (prop->mipLevel == 1)
        opacity = 1.0f;
    else
        PropFadeStep(Obstructs(zones, *prop, drawn, drawnCount), elapsed, &opacity, &prop->fadeTimer);
    if (opacity == prop->opacity)
        return;
    prop->opacity = opacity;
    ModelSetAlpha(prop->model, uint32_t(std::lround(opacity * 255.0f)));
}

}  // namespace

void ZonesUpdate(CZones* zones, const Vec3& camera, const Vec3& focus) {
    ASSERT_MSG(zones, "zones");
    CZoneMap* map = &zones->map;
    if (!SameXY(camera, map->camera)) {
        Vec3 old = map->camera;
        map->camera = camera;
        map->propsInvalid = 1;
        // A camera that is not a number keeps the windows where they are.
        if (std::isfinite(camera.x) && std::isfinite(camera.y) && std::isfinite(old.x) && std::isfinite(old.y))
            FollowCamera(zones, old, camera);
    } else if (!Same(focus, map->focus)) {
        map->focus = focus;
        map->propsInvalid = 1;
    }
    if (!map->propsInvalid)
        return;
    ListVisible(map);
    map->propsInvalid = 0;
}

// The wind would sway cluster models of swaying materials, which are not made.
void ZonesGatherModels(CZones* zones, uint32_t view, float elapsed, float wind, uint32_t stamp,
                       TArray<HGrModel>* models) {
    ASSERT_MSG(zones, "zones");
    ASSERT_MSG(models, "models");
    ASSERT_MSG(view < 2, "view < 2");
    CZoneMap* map = &zones->map;
    ASSERT_MSG(!map->propsInvalid, "!m_propsInvalid");
    uint32_t speed = (stamp + 1) & 3;
    for (ZoneProp* prop : map->visibleProps[view]) {
        if (view == 0) {
            ASSERT_MSG(prop->mipLevel > 0, "prop->mipLevel > 0");
            float dx = prop->position.x - map->camera.x;
            float dy = prop->position.y - map->camera.y;
            float reach = ZoneLevelVisibleRadius(prop->mipLevel, map->detail);
            if (!(dx * dx + dy * dy < reach * reach))
                continue;
        }
        // A model the models could not make leaves its slot empty on screen.
        if (!prop->model)
            continue;
        float step = 0.0f;
        if (prop->stamp != stamp) {
            step = elapsed * SPEED_FACTORS[speed];
            speed = (speed + 1) & 3;
        }
        uint32_t before = models->Count();
        ModelAnimate(prop->model, step, models, view == 1 ? MODEL_ANIMATE_KEEP_DETAIL : 0);
        if (view == 0)
            UpdateOpacity(zones, prop, elapsed, models->Ptr() + before, models->Count() - before);
        prop->stamp = stamp;
    }
    ZoneClustersGather(map, view, elapsed, wind, models);
}
