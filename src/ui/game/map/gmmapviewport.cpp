// The map window's viewport of gmmapwindowint.h: where the current map lies, the zoom, the centre
// the view glides to, and the conversions between the window's coordinate systems.
#include <algorithm>
#include <cmath>

#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/frame/frame.h"
#include "engine/gr/grtransform.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "ui/game/gmcontext.h"
#include "ui/game/map/gmmapwindowint.h"

namespace {

// Works out where the current map lies on its picture, which part of that picture is shown and how
// points convert between window, map and world. Creation fills area, bounds and the first follow
// point; after that, width, height, zoom and the smoothed centre decide the view. The smoothing
// holds two points: the target that SetCentre aims at and the value that is drawn, which catches
// up as the window updates. Free and inset viewports differ just in Zoom, Fit and SetCentre, so
// the conversions serve both.
const float VIEWPORT_SMOOTH_TIME = 1.0f;
const float VIEWPORT_DEPTH = 1.0f;

bool AreaIsZero(const GmMapArea& area) {
    return !area.x0 && !area.y0 && !area.x1 && !area.y1;
}

// Map units across a world extent; an extent that is no positive number is none.
uint32_t MapUnits(float extent) {
    // The range test runs on the double before the cast, since converting a NaN or too large value
    // to uint32_t is undefined. A NaN fails both comparisons and gives 0.
    const double units = std::floor(double(extent) / GM_MAP_WORLD_UNIT);
    return units > 0 && units < double(UINT32_MAX) ? uint32_t(units) : 0;
}

Vec2 AreaCentre(const GmMapArea& area) {
    return {(float(area.x0) + float(area.x1)) * 0.5f, (float(area.y0) + float(area.y1)) * 0.5f};
}

// The world's rectangle on its world map when it overlaps the area, else the area.
GmMapArea BoundsAround(uint32_t world, const GmMapArea& area) {
    if (world >= WORLDS)
        return area;
    const ConstWorld* record = ConstWorldGet(world);
    // The record's width and height go in as the far edges x1 and y1; they are not added to the
    // origin.
    const GmMapArea rect = {record->originX, record->originY, record->width, record->height};
    // The comparison is strict, so an area that is a single point, such as 77,66,77,66, overlaps
    // nothing and becomes its own bounds.
    const bool overlaps = std::max(rect.x0, area.x0) < std::min(rect.x1, area.x1) &&
                          std::max(rect.y0, area.y0) < std::min(rect.y1, area.y1);
    return overlaps ? rect : area;
}

void PlaceOnCurrentMap(GmMapViewport* viewport) {
    const uint32_t mapId = MissionCliGetMapId();
    const ConstMissionClientData* record = mapId < MISSIONS ? ConstMissionGetClientData(mapId) : nullptr;
    viewport->worldId = record ? record->world : WORLDS;
    if (GmMapIsMissionMapMode()) {
        MapRect rect = {};
        // Without a map the rectangle stays zero, which makes the area and bounds empty.
        if (MapIsCreated())
            MapGetRect(&rect);
        viewport->area = {0, 0, MapUnits(rect.x1 - rect.x0), MapUnits(rect.y1 - rect.y0)};
        viewport->bounds = viewport->area;
    } else {
        viewport->area = GmMapGetMissionArea(mapId);
        // A map without an area is placed as a single point; AreaIsEmpty in the window then keeps
        // the arrow undrawn.
        if (record && AreaIsZero(viewport->area))
            viewport->area = {record->x, record->y, record->x, record->y};
        viewport->bounds = BoundsAround(viewport->worldId, viewport->area);
    }
    viewport->followPoint = AreaCentre(viewport->area);
}

// Keeps half the shown length between the centre and either bound. With size 400, zoom 2 and
// bounds 0 to 1000, 200 units show and the centre stays within 100 to 900. If the view is at least
// as long as the bounds, the middle is used, which also keeps std::clamp from getting crossed
// limits.
float ClampAxis(float p, float size, float zoom, uint32_t lo, uint32_t hi) {
    const float shown = size / zoom;
    if (shown < float(hi) - float(lo))
        return std::clamp(p, float(lo) + shown * 0.5f, float(hi) - shown * 0.5f);
    return (float(lo) + float(hi)) * 0.5f;
}

// The free window: the player's zoom, kept in the game context, and the centre where it is aimed.
struct GmMapViewportFree : GmMapViewport {
    void Fit(Vec2*, Vec2*) override {}
    float Zoom() const override { return GmContextGet()->worldMapZoom; }
    bool IsFreeWindow() const override { return true; }
    // Without snap only the target moves and the drawn centre glides there through the smoothing;
    // with snap both jump.
    void SetCentre(Vec2 point, bool snap) override {
        const Vec2 target = GmMapViewportClampCentre(this, point);
        smoothing.target[0] = target.x;
        smoothing.target[1] = target.y;
        if (snap) {
            smoothing.value[0] = target.x;
            smoothing.value[1] = target.y;
        }
    }
};

// The world map frame's inset: zoom 1, always on the current map's area, sized to what of the
// frame is visible.
struct GmMapViewportInset : GmMapViewport {
    void Fit(Vec2* size, Vec2* centre) override {
        const MathRect visible = FrameGetClipRect(frameId);
        const Vec2 old = *size, before = *centre;
        *size = {visible.x2 - visible.x1, visible.y2 - visible.y1};
        // A cut on the left moves the centre right by the whole loss, and the half step further
        // down takes half of it back. A width of 100 cut to 80 gives +20, then -10, the middle of
        // the remaining right part.
        if (visible.x1 < 1)
            centre->x += old.x - size->x;
        if (visible.y1 < 1)
            centre->y -= old.y - size->y;
        if (size->x < old.x)
            centre->x += (size->x - old.x) * (before.x > centre->x ? -1.5f : 0.5f);
        if (size->y < old.y)
            centre->y += (old.y - size->y) * 0.5f;
    }
    float Zoom() const override { return 1.0f; }
    bool IsFreeWindow() const override { return false; }
    // Both arguments are ignored: whatever point is asked for, target and value go to the area's
    // centre together, so the inset does not glide.
    void SetCentre(Vec2, bool) override {
        const Vec2 centre = GmMapViewportClampCentre(this, AreaCentre(area));
        smoothing.target[0] = smoothing.value[0] = centre.x;
        smoothing.target[1] = smoothing.value[1] = centre.y;
    }
};

}  // namespace

GmMapViewport* GmMapViewportCreate(uint32_t frameId, bool inset) {
    GmMapViewport* viewport = inset ? static_cast<GmMapViewport*>(MemNewObject<GmMapViewportInset>(__FILE__, __LINE__))
                                    : MemNewObject<GmMapViewportFree>(__FILE__, __LINE__);
    viewport->frameId = frameId;
    viewport->smoothing.smoothTime = VIEWPORT_SMOOTH_TIME;
    PlaceOnCurrentMap(viewport);
    return viewport;
}

Vec2 GmMapViewportTarget(const GmMapViewport* viewport) {
    return {viewport->smoothing.target[0], viewport->smoothing.target[1]};
}

Vec2 GmMapViewportCentre(const GmMapViewport* viewport) {
    return {viewport->smoothing.value[0], viewport->smoothing.value[1]};
}

Vec2 GmMapViewportClampCentre(const GmMapViewport* viewport, Vec2 point) {
    const float zoom = viewport->Zoom();
    const GmMapArea& b = viewport->bounds;
    return {ClampAxis(point.x, viewport->width, zoom, b.x0, b.x1), ClampAxis(point.y, viewport->height, zoom, b.y0, b.y1)};
}

// A new zoom changes how much is shown, so the target is clamped again. The snap ends a glide in
// progress. Through an inset this still writes the context's zoom, while the inset stays at 1.
void GmMapViewportSetZoom(GmMapViewport* viewport, float zoom) {
    GmContextGet()->worldMapZoom = std::clamp(zoom, GM_MAP_ZOOM_MIN, GM_MAP_ZOOM_MAX);
    viewport->SetCentre(GmMapViewportTarget(viewport), true);
}

// The point runs from -1 to 1 across the window with y up, while map y grows downwards, hence the
// minus. At width 40 and zoom 1, x 0.5 lies 10 units right of the centre.
Vec2 GmMapViewportToMap(const GmMapViewport* viewport, Vec2 point) {
    const float zoom = viewport->Zoom();
    const Vec2 centre = GmMapViewportCentre(viewport);
    return {point.x * (viewport->width / zoom) * 0.5f + centre.x, -point.y * (viewport->height / zoom) * 0.5f + centre.y};
}

// World y grows against map y, so the area's top row y0 corresponds to the rectangle's y1.
Vec2 GmMapViewportToWorld(const GmMapViewport* viewport, Vec2 map) {
    MapRect rect = {};
    if (MapIsCreated())
        MapGetRect(&rect);
    return {(map.x - float(viewport->area.x0)) * GM_MAP_WORLD_UNIT + rect.x0,
            rect.y1 - (map.y - float(viewport->area.y0)) * GM_MAP_WORLD_UNIT};
}

MathRect GmMapViewportVisibleRect(GmMapViewport* viewport) {
    const float zoom = viewport->Zoom();
    Vec2 size = {viewport->width / zoom, viewport->height / zoom};
    Vec2 centre = GmMapViewportCentre(viewport);
    viewport->Fit(&size, &centre);
    return {centre.x - size.x / 2, centre.y - size.y / 2, centre.x + size.x / 2, centre.y + size.y / 2};
}

void GmMapViewportSetRenderTransforms(GmMapViewport* viewport) {
    const MathRect visible = GmMapViewportVisibleRect(viewport);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    // Models are placed at negated map y. With y from 50 to 80 visible, map y 60 is drawn at -60
    // and lands at 20, counted up from the bottom edge.
    GrTransformTranslate(GR_TRANSFORM_VIEW, GrVec3{-visible.x1, visible.y2, 0});
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, GrRect{0, 0, visible.x2 - visible.x1, visible.y2 - visible.y1},
                     VIEWPORT_DEPTH);
}

// A valid controlled agent comes first, then the focus marker. With neither, the last point is
// kept, at first the area's centre. The result is also stored in the viewport, where UpdateMarker
// reads it.
Vec2 GmMapGetFollowPoint(GmMapViewport* viewport) {
    const AgentId agent = AvGetControlledAgent();
    CharCliMarkerData marker;
    if (agent && AvValidate(agent)) {
        Vec3 position;
        AvAgentGetPosition(&position, agent);
        viewport->followPoint = GmMapWorldToMap(viewport->area, Vec2{position.x, position.y});
    } else if (const uint32_t markerId = AvGetFocusMarker(); markerId && CharCliMarkerGetData(markerId, &marker)) {
        viewport->followPoint = GmMapWorldToMap(viewport->area, Vec2{marker.x, marker.y});
    }
    return viewport->followPoint;
}
