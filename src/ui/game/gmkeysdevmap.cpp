// The game masters' developer keys of gmkeysint.h that work on the current map: walking to its
// starts or to the ground under the mouse, the prop under the mouse, and the map's debug displays.
#include "base/os/win32/oskeys.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/gr/grtransform.h"
#include "engine/map/map.h"
#include "engine/map/mappathoverlay.h"
#include "engine/map/mapprops.h"
#include "engine/map/mapquery.h"
#include "engine/map/mapterrain.h"
#include "engine/map/mapvis.h"
#include "ui/game/gmkeysint.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmwalk.h"

namespace {

// How far the prop key looks along the ray under the mouse.
const float PROP_RAY_LENGTH = 25000;
// The path maps' outline in a translucent red.
const uint32_t PATH_DEBUG_COLOR = 0x60FF0000;
const uint32_t DEV_START_LIST = 0;

// Walks to the start after (`forward`) or before the one walked to last in the map's first list,
// wrapping around its ends.
void WalkToNextStart(bool forward) {
    const uint32_t count = MapGetMissionStartCount(DEV_START_LIST);
    if (!count)
        return;
    GmViewState* state = IGmViewGet();
    const uint32_t last = state->devMapStart % count;
    state->devMapStart = forward ? (last + 1) % count : (last + count - 1) % count;
    GmWalkDevMoveToMapPoint(state->devMapStart);
}

// Logs the prop that the ray under the mouse meets before the terrain does.
void LogPropUnderMouse() {
    const Vec2 point = IGmViewGet()->mousePoint;
    const Vec3 nearPoint = GrTransformScreenToWorld(point.x, point.y, 0);
    const Vec3 farPoint = GrTransformScreenToWorld(point.x, point.y, 1);
    Vec3 ray;
    MathSub3(&ray, farPoint, nearPoint);
    MathNormalize3(&ray);
    float distance = PROP_RAY_LENGTH;
    MapIntersectTerrain(nearPoint, ray, &distance);
    uint32_t prop;
    const wchar_t* name = MapIntersectProps(nearPoint, ray, &distance, &prop) ? MapGetPropModelName(prop) : nullptr;
    if (!name) {
        LogMsg(0, "No prop intersection found");
        return;
    }
    if (const uint32_t fileId = ExtractArchiveFileId(name, nullptr))
        LogMsg(0, "Intersection with prop file 0x%x found", unsigned(fileId));
    else
        LogMsg(0, "Intersection with prop file \"%S\" found", name);
}

const struct {
    uint32_t key;
    void (*act)();
} MAP_KEYS[] = {
    {KEY_PAGE_DOWN, [] { WalkToNextStart(false); }},
    {KEY_PAGE_UP, [] { WalkToNextStart(true); }},
    {'T', [] { GmWalkDevMoveToScreenPoint(IGmViewGet()->mousePoint); }},
    {'O', MapTogglePathOverlay},
    {'K', MapToggleOccluderDebug},
    {'P', [] { MapTogglePathDebug(PATH_DEBUG_COLOR); }},
    {KEY_F2, MapVisToggleHeights},
    {KEY_F8, MapToggleTerrainDebug},
    {KEY_F11, LogPropUnderMouse},
};

}  // namespace

bool IGmKeyDevMap(uint32_t key) {
    for (const auto& entry : MAP_KEYS) {
        if (entry.key != key)
            continue;
        if (MapIsCreated())
            entry.act();
        return true;
    }
    return false;
}
