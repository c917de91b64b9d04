// The map of one world as the world-map windows draw it: parchment under everything, block-
// compressed satellite tiles whose alpha shows only the explored cells, and detailed chunks that
// stream in and take over from the satellite tiles as the player zooms in, with the contested
// world's frontier lines over them. The view has no frame: the map window's world layer and the
// world map frame each own one, give it the visible rectangle and the elapsed time every frame and
// call GmMapViewDraw when they draw. Over the map lie a soft edge hiding what is beyond the map's
// bounds, animated overlays, a pattern, the dots of the player's trail and the objective's pointer
// markers. Coordinates are world-map units, y growing downward.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "ui/game/map/gmmapchunkcache.h"
#include "ui/game/map/gmmapfrontier.h"

// Construction flags: the animated overlays.
const uint32_t GM_MAP_VIEW_OVERLAYS = 0x1;

// The pointer markers: A aims toward an objective off the map, B marks the objective; none drawn.
const uint32_t GM_MAP_POINTER_A = 0;
const uint32_t GM_MAP_POINTER_B = 1;
const uint32_t GM_MAP_POINTERS = 2;

// A rectangle in model coordinates (map y negated): x0, y0, x1, y1.
struct GmMapModelRect {
    float x0, y0, x1, y1;
};

struct GmMapView {
    uint32_t parchmentCX = 0, parchmentCY = 0;
    uint32_t satelliteCX = 0, satelliteCY = 0;
    uint32_t tileSize = 0;  // texels per satellite tile side
    uint32_t chunkCX = 0, chunkCY = 0;
    GmMapChunkCache chunkCache;
    uint32_t flags = 0;
    uint32_t firstRequest = 1;
    HGrModel overlay1 = nullptr, overlay2 = nullptr, pattern = nullptr;
    HGrModel edgeMask = nullptr;
    GmMapModelRect edgeExtent = {};
    GmMapFrontierSet frontierSet;
    TArray<HGrModel> frontierModels;
    uint32_t visibleChunksX = 0, visibleChunksY = 0;
    HGrDynaset trailDynaset = nullptr;
    uint32_t trailEnabled = 0;
    HGrModel trailModel = nullptr;
    uint32_t trailCellX = UINT32_MAX, trailCellY = UINT32_MAX;
    HGrModel parchmentModel = nullptr;
    Vec2 playerPos = {};
    int32_t pointerIndex = -1;
    Vec2 pointerTarget[GM_MAP_POINTERS] = {{INFINITY, INFINITY}, {INFINITY, INFINITY}};
    float pointerAngle[GM_MAP_POINTERS] = {};
    HGrModel pointerModel[GM_MAP_POINTERS] = {};
    uint32_t selectedPointer = GM_MAP_POINTERS;
    uint32_t selectedAlpha = 0;
    TArray<uint32_t> batchBoundaries;
    TArray<HGrModel> drawList;
    TArray<Vec2> trailPoints;
    float clock = 0;
    float m_transparency = 0;
    float streamWidth = 0, streamHeight = 0;
    GrRect viewRect = {};
    uint32_t world = 0;
    TFArray<HGrTexture> satelliteTiles;
    HGrModel satelliteModel = nullptr;
    int32_t firstChunkX = 0, firstChunkY = 0;
    float streamX0 = 0, streamY0 = 0;
    uint32_t mapRect[4] = {};  // where the current map lies on the world map: x0, y0, x1, y1
    GmMapModelRect bounds = {};
    float detailAmount = 1.0f;
    float pointerScale = 1.0f;
};

// Builds the view of world `world` (below WORLDS) with construction `flags`, and runs one update.
void GmMapViewInit(GmMapView* view, uint32_t world, uint32_t flags);
// Releases every model, texture, chunk and frontier of the view.
void GmMapViewDestroy(GmMapView* view);

// Moves the view's clock on by `elapsed` seconds: loads and fades chunks, requests the visible
// ones and drops those long out of view.
void GmMapViewUpdate(GmMapView* view, float elapsed);
// The rectangle whose chunks the view keeps loaded; requests them.
void GmMapViewSetStreamRect(GmMapView* view, float x0, float y0, float x1, float y1);
// The rectangle the next draw shows on the whole viewport; the edge mask grows to cover it.
void GmMapViewSetViewRect(GmMapView* view, float x0, float y0, float x1, float y1);
// The opacity (0..1) of the map layers.
void GmMapViewSetTransparency(GmMapView* view, float opacity);
// The blend (0..1) from the satellite tiles (0) to the detailed chunks (1).
void GmMapViewSetDetailAmount(GmMapView* view, float amount);
// Gives the cells of the rectangle and a margin around it their explored look again.
void GmMapViewUpdateExplored(GmMapView* view, float x0, float y0, float x1, float y1);
// Builds the frontier lines again from the places the sides now hold.
void GmMapViewRebuildFrontiers(GmMapView* view);
// Draws the map on the default device, the view rectangle filling the viewport.
void GmMapViewDraw(GmMapView* view);

// The map's bounds: beyond them the edge mask hides the world behind a soft edge.
void GmMapViewSetBounds(GmMapView* view, float x0, float y0, float x1, float y1);
// Where the current map lies on the world map.
void GmMapViewSetMapRect(GmMapView* view, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
// Shows or hides the player's trail.
void GmMapViewEnableTrail(GmMapView* view, bool on);
// The player's position; the first one re-aims the pointers.
void GmMapViewSetPlayerPos(GmMapView* view, float x, float y);
// The pointers' targets, (+inf, +inf) for none; pointer A turns toward its target.
void GmMapViewSetPointers(GmMapView* view, int32_t index, Vec2 targetA, Vec2 targetB);
// Hides both pointers.
void GmMapViewClearPointers(GmMapView* view);
// The pointers' size factor.
void GmMapViewSetPointerScale(GmMapView* view, float scale);
// Draws the pointer the last GmMapViewDraw chose, over the map; nothing without its target.
void GmMapViewDrawPointer(GmMapView* view);

// The edge mask's model: fully hidden between `extent` and the inset of `bounds`, fading across a
// band of `band` units inside it. The map window's mission image makes one of its own.
HGrModel GmMapEdgeMaskCreate(const GmMapModelRect& bounds, const GmMapModelRect& extent, float inset, float band);
// Gives the edge mask `model` new rectangles.
void GmMapEdgeMaskUpdate(HGrModel model, const GmMapModelRect& bounds, const GmMapModelRect& extent, float inset,
                         float band);
