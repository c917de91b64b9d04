// Implements mapupdate.h: the per-frame update of the current map's members and its two drawing
// passes, in the order the members depend on each other.
#include "engine/map/mapupdate.h"

#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grtransform.h"
#include "engine/map/env.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/mapsounds.h"
#include "engine/map/mapvis.h"
#include "engine/map/occluders.h"
#include "engine/map/props/props.h"
#include "engine/map/shore/shore.h"
#include "engine/map/terrain/terrainlighting.h"
#include "engine/map/terrain/terrainupdate.h"
#include "engine/map/water.h"
#include "engine/map/zones/zones.h"
#include "engine/model/model.h"
#include "engine/services/postproc/postprocrender.h"
#include "sound/sound.h"

namespace {

// The listener stands this far in front of the target, so that the sounds around the player's
// character are heard from nearby whatever the camera's distance.
const float MAP_LISTENER_DISTANCE = 360.0f;
// Heights grow downward in z, so up is negative.
const Vec3 MAP_UP = {0, 0, -1};
// A map that was never updated looks straight down.
const Vec3 MAP_DEFAULT_VIEW_DIR = {0, 0, 1};

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Compares exactly, without a tolerance: the smallest move or roll counts as a new camera, and a
// NaN component never matches.
bool SameCamera(const Map* map, const Vec3& eye, const Vec3& target, const Vec3& up) {
    const Vec3* stored[3] = {&eye, &target, &up};
    for (uint32_t i = 0; i < 3; ++i) {
        if (map->camera[i][0] != stored[i]->x || map->camera[i][1] != stored[i]->y || map->camera[i][2] != stored[i]->z)
            return false;
    }
    return true;
}

// Row 0 holds the eye, row 1 the target and row 2 the up vector; StoredCamera is called with the
// same indices, so the two must change together.
void StoreCamera(Map* map, const Vec3& eye, const Vec3& target, const Vec3& up) {
    const Vec3* values[3] = {&eye, &target, &up};
    for (uint32_t i = 0; i < 3; ++i) {
        map->camera[i][0] = values[i]->x;
        map->camera[i][1] = values[i]->y;
        map->camera[i][2] = values[i]->z;
    }
}

Vec3 StoredCamera(const Map* map, uint32_t which) {
    return {map->camera[which][0], map->camera[which][1], map->camera[which][2]};
}

// EnvGetLights fills colour, intensity, colour, intensity, with the intensities as raw float bits,
// hence the memcpy instead of a numeric conversion. Both setters take the second pair ahead of the
// first, but the sun goes last for the terrain and first for the shore.
void LightTerrainAndShore(Map* map) {
    uint32_t lights[5];
    EnvGetLights(map->environment, lights);
    const uint32_t c0 = lights[0], c1 = lights[2];
    float i0, i1;
    std::memcpy(&i0, &lights[1], sizeof(float));
    std::memcpy(&i1, &lights[3], sizeof(float));
    const Vec3& sun = *EnvGetSunDirection(map->environment);
    TerrainSetLighting(map->terrain, c1, i1, c0, i0, sun);
    ShoreSetLighting(map->shore, sun, c1, i1, c0, i0);
}

// The corners lie in one flat array, four to an occluder, and `count` counts the groups: 2
// occluders are 8 corners. The cast relies on Vec3 and GrVec3 having the same layout.
void ApplyOccluders(Map* map, const Vec3& eye) {
    TArray<Vec3> corners;
    const uint32_t count = OccludersCollectPlanes(map->occluders, eye, &corners);
    GrFrustumSetOccluders(count, reinterpret_cast<const GrVec3(*)[4]>(corners.Ptr()));
}

// Covers just the models appended from index `first` on, so that a later group can be set up under
// another view transform without touching the earlier ones.
void SetFrustumSince(const TArray<HGrModel>& models, uint32_t first) {
    GrModelsSetFrustum(models.Count() - first, models.Ptr() + first);
}

// The environment is drawn around an eye at x = y = 0; `mirror` reflects the heights in the water
// plane at `level`.
void LookAtEnvironment(const Map* map, bool mirror, float level) {
    Vec3 eye = StoredCamera(map, 0);
    Vec3 target = StoredCamera(map, 1);
    // With the water at level 100, an eye at z -500 is reflected to 700: 600 above the surface
    // becomes 600 below it.
    float eyeZ = mirror ? 2 * level - eye.z : eye.z;
    float targetZ = mirror ? 2 * level - target.z : target.z;
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    // Subtracting the eye's x and y from the target keeps the direction while heights stay
    // absolute: eye (1000, 2000) and target (1300, 2400) give a target of (300, 400).
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, eyeZ}, {target.x - eye.x, target.y - eye.y, targetZ},
                      mirror ? MAP_UP : StoredCamera(map, 2));
}

}  // namespace

Vec3 MapListenerPosition(const Vec3& eye, const Vec3& target, const Vec3& dir, bool cinematic) {
    Vec3 d = Sub(target, eye);
    float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The negated comparison also sends a NaN distance to the eye. With the eye 1000 units from
    // the target, the listener ends up 640 units ahead of the eye; at exactly 360 it stays at the
    // eye.
    if (cinematic || !(distance > MAP_LISTENER_DISTANCE))
        return eye;
    return {target.x - dir.x * MAP_LISTENER_DISTANCE, target.y - dir.y * MAP_LISTENER_DISTANCE,
            target.z - dir.z * MAP_LISTENER_DISTANCE};
}

// The order matters: the view direction comes first because the environment and the listener use
// it, visibility precedes the terrain, which takes its `changed` result, and the camera is stored
// near the end for the drawing passes, which read it from the map.
void MapUpdate(float elapsed, const Vec3& eye, const Vec3& target, const Vec3& up, Vec3* dir) {
    Map* map = IMapCurrent();
    ++map->updateCounter;
    MapSoundsUpdate(map->sound, target);

    // Eye and target coincide for a map never updated (a snapshot restores its empty camera): the
    // view keeps the last direction instead of dividing by zero.
    Vec3 d = Sub(target, eye);
    float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (distance > 0)
        map->viewDir = {d.x / distance, d.y / distance, d.z / distance};
    else if (map->viewDir.x == 0 && map->viewDir.y == 0 && map->viewDir.z == 0)
        map->viewDir = MAP_DEFAULT_VIEW_DIR;
    *dir = map->viewDir;

    EnvUpdate(map->environment, map->water, elapsed, target, *dir);
    ShoreUpdate(map->shore, elapsed, WaterGetLevel(map->water), eye);
    uint32_t changed = 0;
    uint32_t anyReflect = 0;
    MapVisUpdate(eye.x, eye.y, eye.z, -EnvGetWaterHeight(map->environment), &changed, &anyReflect);
    // Recomputed on each update. The drawing passes rely on this bit to decide on the shore, the
    // water, the reflection and the clear, so they must follow the update of the same camera.
    map->renderFlags = anyReflect ? map->renderFlags | MAP_RENDER_WATER_IN_VIEW
                                  : map->renderFlags & ~MAP_RENDER_WATER_IN_VIEW;
    // Read before the flag is set below. When it is clear, on a first update or inside
    // MapRenderSnapshot, everything is made visible and the terrain's last argument is true
    // whatever `changed` says.
    bool updatedBefore = (map->updateFlags & MAP_UPDATE_DONE) != 0;
    if (!updatedBefore)
        MapVisSetAllVisible();
    // MapRenderSnapshot clears MAP_UPDATE_DONE but not this flag, so a snapshot does not cause
    // another present.
    if (!(map->updateFlags & MAP_UPDATE_PRESENTED)) {
        GrDevicePresent(nullptr);
        map->updateFlags |= MAP_UPDATE_PRESENTED;
    }
    // Takes its lights and sun from the environment, so it has to come after EnvUpdate.
    LightTerrainAndShore(map);
    TerrainUpdate(map->terrain, eye, target, !(updatedBefore && changed));
    PropsUpdateView(map->props, eye, target, EnvGetHazeFarDistance(map->environment));
    ZonesUpdate(map->zones, eye, target);

    Vec3 listener = MapListenerPosition(eye, target, *dir, map->cinematic != 0);
    SndSetListener({listener.x, listener.y, listener.z}, {dir->x, dir->y, dir->z});
    SndUpdate();

    // The comparison needs the previous camera, so storing the new one first would hide every move
    // from the overlays.
    if (!SameCamera(map, eye, target, up)) {
        MapOverlaysInvalidate(&map->overlays);
        StoreCamera(map, eye, target, up);
    }
    map->updateFlags |= MAP_UPDATE_DONE;
    if (MapGetPref(MAP_PREF_VIS_DEBUG) == 1)
        MapVisDebugUpdate();
}

void MapRenderView(float elapsed, TArray<HGrModel>* models, TArray<HGrModel>* extra, bool* clear,
                   uint32_t* clearColor) {
    ASSERT_MSG(models, "models");
    ASSERT_MSG(!clear || clearColor, "!clear || clearColor");
    Map* map = IMapCurrent();
    bool visDebug = MapGetPref(MAP_PREF_VIS_DEBUG) == 1;
    float wind = EnvGetWindStrength(map->environment);
    // The literal 0 selects the main view; MapCollectRenderModels passes 1 to the same props,
    // zones and terrain calls for the reflection.
    PropsAnimate(map->props, 0, elapsed, map->updateCounter, models, extra);
    ZonesGatherModels(map->zones, 0, elapsed, wind, map->updateCounter, models);
    if (map->renderFlags & MAP_RENDER_OVERLAYS)
        MapOverlaysUpdate(&map->overlays, map, elapsed, models);
    TerrainRender(map->terrain, 0, models);
    if (map->renderFlags & MAP_RENDER_WATER_IN_VIEW)
        ShoreCollectModels(map->shore, models);
    if (visDebug)
        MapVisDebugAddLines(models);
    PathCollectRenderModels(map->path, models);
    OccludersCollectDebugModels(map->occluders, models);
    // Frustums for everything gathered so far are set here, while the caller's view transform is
    // still in place; the environment's models get theirs below, under their own.
    ApplyOccluders(map, StoredCamera(map, 0));
    SetFrustumSince(*models, 0);
    if (extra && extra->Count())
        SetFrustumSince(*extra, 0);

    GrTransformPush(GR_TRANSFORM_VIEW);
    LookAtEnvironment(map, false, 0);
    // Marks where the environment's models start, so the frustum and light zone calls below leave
    // the world's models alone.
    uint32_t first = models->Count();
    EnvCollectRenderModels(map->environment, StoredCamera(map, 0), models);
    if (map->renderFlags & MAP_RENDER_WATER_IN_VIEW)
        WaterAddRenderModel(map->water, models);
    SetFrustumSince(*models, first);
    // Zone 2 is selected just while the new models' light zones are reset. Zone 0 is put back at
    // once, or later work would run with the environment's zone.
    EnvSelectLightZone(map->environment, 2);
    GrModelsResetLightZone(models->Count() - first, models->Ptr() + first);
    EnvSelectLightZone(map->environment, 0);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);

    if (visDebug)
        MapVisDebugAddQuad(models);
    if (!clear)
        return;
    *clear = (map->renderFlags & MAP_RENDER_WATER_IN_VIEW) != 0;
    // The haze is packed as opaque ARGB: r 0x12, g 0x34, b 0x56 give 0xFF123456.
    if (*clear) {
        EnvColor3 haze;
        EnvGetHazeColor(map->environment, &haze);
        *clearColor = 0xFF000000u | uint32_t(haze.r) << 16 | uint32_t(haze.g) << 8 | haze.b;
    }
}

// Leaves the view transform and the model list untouched when it returns early. The camera is the
// one stored by the last MapUpdate.
void MapCollectRenderModels(float elapsed, uint32_t extraCount, const HGrModel* extra) {
    Map* map = IMapCurrent();
    if (!(map->renderFlags & MAP_RENDER_WATER_IN_VIEW) || !EnvGetWaterState(map->environment))
        return;
    uint32_t mode = EnvGetWaterFlags(map->environment);
    float level = WaterGetLevel(map->water);
    uint32_t reflection = MapGetPref(MAP_PREF_REFLECTIONS);
    Vec3 eye = StoredCamera(map, 0);
    Vec3 target = StoredCamera(map, 1);

    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {eye.x, eye.y, 2 * level - eye.z}, {target.x, target.y, 2 * level - target.z},
                      MAP_UP);
    Vec3 centre = GrTransformScreenToWorld(0, 0, 0);
    Vec3 ray = GrTransformScreenToRay(0, 0);
    // Derived from the mirrored transform just set, so it must follow the look-at. It is not
    // restored on return, which is why MapRenderSnapshot sets the model view again.
    ModelViewSet(centre.x, centre.y, centre.z, ray.x, ray.y, ray.z);

    TArray<HGrModel>& models = map->renderModels;
    // The map's shared list must be empty on entry and is emptied again at the end;
    // MapRenderSnapshot then fills the same list with the main view.
    ASSERT_MSG(!models.Count(), "!map->renderModels.Count()");
    bool all = reflection == 3;
    // Preference 3 takes everything; at 2 the water's mode bits choose, and at 1 just the terrain
    // can appear. For example, preference 2 with mode 5 reflects `extra` and the terrain but not
    // props or zones.
    if (reflection >= 2) {
        if (extraCount && ((mode & 1) || all))
            models.AddRange(extra, extraCount);
        if ((mode & 2) || all) {
            PropsAnimate(map->props, 1, elapsed, map->updateCounter, &models, nullptr);
            ZonesGatherModels(map->zones, 1, elapsed, EnvGetWindStrength(map->environment), map->updateCounter,
                              &models);
        }
    }
    if ((reflection >= 1 && (mode & 4)) || all)
        TerrainRender(map->terrain, 1, &models);
    ApplyOccluders(map, eye);
    SetFrustumSince(models, 0);

    // Replaces the mirrored world view within the same push, so the world models' frustums have to
    // be set before this.
    LookAtEnvironment(map, true, level);
    uint32_t first = models.Count();
    EnvCollectRenderModels(map->environment, eye, &models);
    SetFrustumSince(models, first);
    WaterRenderReflection(map->water, models.Count(), models.Ptr());
    models.SetCount(0);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
}

void MapRenderSnapshot(const Vec3& eye, const Vec3& target, const Vec3& up) {
    Map* map = IMapCurrent();
    // Copied before MapUpdate overwrites the stored camera with the snapshot's.
    Vec3 saved[3] = {StoredCamera(map, 0), StoredCamera(map, 1), StoredCamera(map, 2)};
    // Makes the update treat the map as never updated, so nothing is left out because of the
    // previous camera's visibility.
    map->updateFlags &= ~MAP_UPDATE_DONE;
    ASSERT_MSG(!map->renderModels.Count(), "!map->renderModels.Count()");
    Vec3 dir;
    MapUpdate(0.0f, eye, target, up, &dir);

    ModelSuppressImpostors(1);
    ModelSetPlainMaterials(true);
    MapCollectRenderModels(0.0f, 0, nullptr);
    ModelViewSet(eye.x, eye.y, eye.z, dir.x, dir.y, dir.z);
    // Saved after MapUpdate so that putting it back keeps the water bit just computed and returns
    // the overlay bit.
    uint32_t renderFlags = map->renderFlags;
    map->renderFlags &= ~MAP_RENDER_OVERLAYS;
    bool clear = false;
    uint32_t clearColor = 0;
    MapRenderView(0.0f, &map->renderModels, nullptr, &clear, &clearColor);
    map->renderFlags = renderFlags;
    ModelSetPlainMaterials(false);
    ModelSuppressImpostors(0);

    PostProcRender(&map->renderModels, TArray<HGrModel>(), clear, clearColor);

    // Stored ahead of the update, so SameCamera matches and the overlays are not invalidated a
    // second time. The cleared flag again forces a full update, and zero elapsed time keeps the
    // members from advancing.
    StoreCamera(map, saved[0], saved[1], saved[2]);
    map->updateFlags &= ~MAP_UPDATE_DONE;
    map->renderModels.SetCount(0);
    MapUpdate(0.0f, saved[0], saved[1], saved[2], &dir);
}

void MapGetLastView(Vec3* eye, Vec3* target) {
    const Map* map = IMapCurrent();
    *eye = StoredCamera(map, 0);
    *target = StoredCamera(map, 1);
}
