// The map window's parts (gmmapwindow.h), shared by its files and its tests: the viewport, the
// camera over the map, in its free and inset variants; the window's record; and the layers that
// draw and hit-test the map's contents, stacked in drawing order.
//
// Coordinates: world units of the current map (y up); map units of 96 world units (y down), the
// current map occupying the viewport's area; render coordinates (map y negated) for models and the
// projection; and frame-normalised points (-1..1 across the frame, y up) in mouse messages.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "client/char/cli/chcliapi.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grmodel.h"
#include "ui/game/map/gmmaphelpers.h"

// The free window's zoom range; the wheel steps 1/240 a notch.
const float GM_MAP_ZOOM_MIN = 1.0f;
const float GM_MAP_ZOOM_MAX = 3.5f;
// World units per map unit.
const float GM_MAP_WORLD_UNIT = 96.0f;

struct GmMapViewport {
    virtual ~GmMapViewport() = default;
    // The size in map units and the centre the window shows, both in and out.
    virtual void Fit(Vec2* size, Vec2* centre) = 0;
    // Pixels per map unit.
    virtual float Zoom() const = 0;
    virtual bool IsFreeWindow() const = 0;
    // Aims the centre at `point` (clamped to the bounds); with `snap` it stands there at once.
    virtual void SetCentre(Vec2 point, bool snap) = 0;

    Vec2 followPoint = {};
    uint32_t frameId = 0;
    float width = 0, height = 0;
    MathSmoothCd2Record smoothing = {};
    GmMapArea bounds = {};
    uint32_t worldId = 0;
    GmMapArea area = {};
};

// The viewport of frame `frameId` over the current map: the inset variant for `inset`.
GmMapViewport* GmMapViewportCreate(uint32_t frameId, bool inset);
// The centre the smoothing aims at, respectively shows now.
Vec2 GmMapViewportTarget(const GmMapViewport* viewport);
Vec2 GmMapViewportCentre(const GmMapViewport* viewport);
// `point` moved so that the view of the current size stays inside the bounds; the middle of the
// bounds on an axis the view is wider than.
Vec2 GmMapViewportClampCentre(const GmMapViewport* viewport, Vec2 point);
// Stores the zoom `zoom` clamped to 1..3.5 in the game context and re-aims the centre at once.
void GmMapViewportSetZoom(GmMapViewport* viewport, float zoom);
// The map point under frame-normalised point `point`.
Vec2 GmMapViewportToMap(const GmMapViewport* viewport, Vec2 point);
// The world point of map point `map` in mission-map units (the inverse of GmMapWorldToMap).
Vec2 GmMapViewportToWorld(const GmMapViewport* viewport, Vec2 map);
// The visible map rectangle after the viewport's fit: x0, y0, x1, y1 (map units, y down).
MathRect GmMapViewportVisibleRect(GmMapViewport* viewport);
// Sets the view and projection transforms that show the visible rectangle in render coordinates.
void GmMapViewportSetRenderTransforms(GmMapViewport* viewport);

// The point the window follows: the controlled agent, else the observed marker, else the last one;
// stored as the viewport's follow point.
Vec2 GmMapGetFollowPoint(GmMapViewport* viewport);

struct GmMapLayer {
    explicit GmMapLayer(GmMapViewport* viewport) : viewport(viewport) {}
    virtual ~GmMapLayer() = default;
    virtual void Update(float) {}
    // Whether the layer took the click.
    virtual bool MouseDown(const FrameMsgMouse&) { return false; }
    virtual void MouseMove(const FrameMsgMouse&) {}
    // A UI message with its payload and value word.
    virtual void UiMessage(uint32_t, const void*, uint32_t) {}
    virtual void ZoomChanged() {}
    virtual void Draw() {}
    virtual void DrawOver() {}

    GmMapViewport* viewport;
};

// A marker shown everywhere, explored or not.
const uint32_t GM_MAP_MARKER_FLAG_ALWAYS = 0x1;
// Whether map marker `record` shows on a map window over `area`: always with
// GM_MAP_MARKER_FLAG_ALWAYS or in mission-map mode, else in an explored cell.
bool GmMapMarkerIsShown(const GmMapArea& area, const CharCliMarkerData& record);

// Shows coded text `text` as the window's tooltip beside the mouse of `mouse`.
void GmMapLayerShowTooltip(const GmMapViewport* viewport, const wchar_t* text, const FrameMsgMouse& mouse);

// The layers (gmmaplayer*.cpp), each made over the window's viewport.
GmMapLayer* GmMapLayerWorldCreate(GmMapViewport* viewport);
GmMapLayer* GmMapLayerMissionImageCreate(GmMapViewport* viewport);
GmMapLayer* GmMapLayerHeroFlagsCreate(GmMapViewport* viewport);
GmMapLayer* GmMapLayerMarkersCreate(GmMapViewport* viewport);
GmMapLayer* GmMapLayerObservedCreate(GmMapViewport* viewport);

struct GmMapWindow {
    float width = 0, height = 0;
    bool dragging = false;
    Vec2 dragPoint = {};
    uint32_t frameId = 0;
    Vec2 lastFollow = {};
    TArray<GmMapLayer*> layers;
    float alpha = 1.0f;
    HGrModel markerModel = nullptr;
    float followPause = 0;
    GmMapViewport* viewport = nullptr;
    Vec2 anchor = {};
};

// --- For tests ---

// The record of map window frame `frameId`; null for another frame.
GmMapWindow* GmMapWindowTestGet(uint32_t frameId);
// The markers layer: marker `markerId`'s slot (UINT32_MAX when it has none) and the pages opened.
uint32_t GmMapLayerMarkersTestSlot(GmMapLayer* layer, uint32_t markerId);
uint32_t GmMapLayerMarkersTestPages(GmMapLayer* layer);
// Marker `markerId`'s quad as the last rebuild wrote it: its centre (render coordinates), half
// side and colour; false when it has none.
bool GmMapLayerMarkersTestQuad(GmMapLayer* layer, uint32_t markerId, Vec2* centre, float* half, uint32_t* color);
// Hero flag `index` (0..3) of the hero flags layer: its world point and look row (1 near a marker).
Vec2 GmMapLayerHeroFlagsTestPoint(GmMapLayer* layer, uint32_t index, uint32_t* row);
// The observed agents layer's agents in drawing order and their render positions.
const TArray<uint32_t>& GmMapLayerObservedTestAgents(GmMapLayer* layer);
const TArray<Vec2>& GmMapLayerObservedTestPositions(GmMapLayer* layer);
