// Map overlays: textured decals laid over the ground, such as the selection rings and shadows of
// agents. An overlay is a square around a point or a rectangle turned about it; the map copies the
// ground (or a prop's surface) under it, lifts the copy half a unit and draws it with a material of
// texture layers that may pulse their alpha, spin or pulse their zoom. Overlays are handles made on
// the current map, which draws them with its view; each must be closed before the map goes.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/list.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/map/maprect.h"

typedef HHandle HMapOverlay;

const uint32_t MAP_OVERLAY_KEY = HandleKey("ovrl");
const uint32_t MAP_OVERLAY_PARAMS = 7;

// Layer flags.
const uint32_t MAP_OVERLAY_LAYER_PULSE_ALPHA = 0x1;
const uint32_t MAP_OVERLAY_LAYER_STAGE_ALPHA = 0x2;  // the layer's stage keeps the texture's alpha
const uint32_t MAP_OVERLAY_LAYER_PULSE_ZOOM = 0x4;
const uint32_t MAP_OVERLAY_LAYER_STAGE_OP = 0x8;  // the layer's stage takes the next operation
const uint32_t MAP_OVERLAY_LAYER_SPIN = 0x10;

// Layer parameters.
enum MapOverlayParamIndex : uint32_t {
    MAP_OVERLAY_PULSE_DEPTH,
    MAP_OVERLAY_PULSE_PHASE,  // seconds
    MAP_OVERLAY_PULSE_FREQUENCY,  // per second
    MAP_OVERLAY_ZOOM_DEPTH,
    MAP_OVERLAY_ZOOM_PHASE,
    MAP_OVERLAY_ZOOM_FREQUENCY,
    MAP_OVERLAY_SPIN_SPEED,  // radians per second
};

// Where an overlay lies: a point on a path map (0 the ground) and the word carried with it.
struct MapOverlayPlace {
    Vec2 position;
    uint32_t map;
    uint32_t word;
};

struct MapOverlayParam {
    uint32_t layerIndex;
    uint32_t param;  // below MAP_OVERLAY_PARAMS
    float value;
};

struct MapOverlay;
struct Map;

// An overlay's place in its map's list.
struct MapOverlayEntry {
    MapOverlay* overlay;
    TLink<MapOverlayEntry> link;
};

// The overlays of a map, drawn in list order, and the clock their layers animate by.
struct MapOverlaySet {
    MapOverlaySet();
    // Every overlay of the map must have been closed.
    ~MapOverlaySet();
    MapOverlaySet(const MapOverlaySet&) = delete;
    MapOverlaySet& operator=(const MapOverlaySet&) = delete;

    double clock = 0.0;  // seconds
    TList<MapOverlayEntry> list;
    int32_t rebuildAll = 0;  // every overlay copies the ground again on the next update
};

// A rectangle overlay of `rect` (not empty; widened to at least 1 unit a side) about its place, or
// a square of half size `halfSize` (at least 1), with `layerCount` layers of `textures` (each
// duplicated) and layer `flags` (null: none). Null when no map is current.
HMapOverlay MapOverlayCreateRect(const MapRect& rect, uint32_t layerCount, const HGrTexture* textures,
                                 const uint32_t* flags);
HMapOverlay MapOverlayCreate(float halfSize, uint32_t layerCount, const HGrTexture* textures, const uint32_t* flags);
// A new handle to the texture of layer `layer`; the caller closes it.
HGrTexture MapOverlayGetLayerTexture(HMapOverlay overlay, uint32_t layer);

// A hidden overlay, or one of alpha 0, is neither rebuilt nor drawn.
void MapOverlayHide(HMapOverlay overlay);
void MapOverlayShow(HMapOverlay overlay);
// The colour (ARGB) and its alpha byte alone.
void MapOverlaySetColor(HMapOverlay overlay, uint32_t color);
void MapOverlaySetAlpha(HMapOverlay overlay, uint8_t alpha);
// Sets layer parameters; pulsing layers must then share one pulse of depth 0..1 and frequency at
// least 0, zooming layers need a zoom depth of 0..1 and a frequency of at least 0.
void MapOverlaySetParams(HMapOverlay overlay, uint32_t count, const MapOverlayParam* entries);
// Moves the overlay to `place` turned by `direction` (sine, cosine); the ground is copied again on
// the next update unless the point, path map and direction are unchanged.
void MapOverlayUpdate(HMapOverlay overlay, const MapOverlayPlace& place, const Vec2& direction);
// Shrinks the textures about the centre by `scale` (at most 1).
void MapOverlaySetScale(HMapOverlay overlay, float scale);
// Makes it a rectangle overlay of `rect`, respectively a square of half size `halfSize`.
void MapOverlaySetRect(HMapOverlay overlay, const MapRect& rect);
void MapOverlaySetSize(HMapOverlay overlay, float halfSize);
void MapOverlaySetLayerTexture(HMapOverlay overlay, uint32_t layer, HGrTexture texture);

// The per-frame step of the map's view: advances the clock by `elapsed` seconds, copies the ground
// under the overlays marked (or all after MapOverlaysInvalidate), animates their layers and
// appends the models of the shown ones to `models`.
void MapOverlaysUpdate(MapOverlaySet* set, Map* map, float elapsed, TArray<HGrModel>* models);
// Every overlay copies the ground again on the next update (the camera moved).
void MapOverlaysInvalidate(MapOverlaySet* set);
