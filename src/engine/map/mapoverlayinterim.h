// Interim: the map's overlays (ground decals such as selection rings), until the overlay module
// lands. No overlay is made yet: creation answers null and the calls on a handle change nothing.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/gr/grtexture.h"
#include "engine/map/mapparams.h"

typedef HHandle HMapOverlay;

const uint32_t MAP_OVERLAY_PARAMS = 7;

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

// Interim: null.
HMapOverlay MapOverlayCreateRect(const MapRect& rect, uint32_t layerCount, const HGrTexture* textures,
                                 const uint32_t* flags);
HMapOverlay MapOverlayCreate(float halfSize, uint32_t layerCount, const HGrTexture* textures, const uint32_t* flags);
HGrTexture MapOverlayGetLayerTexture(HMapOverlay overlay, uint32_t layer);
// Interim: nothing to change.
void MapOverlayHide(HMapOverlay overlay);
void MapOverlayShow(HMapOverlay overlay);
void MapOverlaySetColor(HMapOverlay overlay, uint32_t color);
void MapOverlaySetAlpha(HMapOverlay overlay, uint8_t alpha);
void MapOverlaySetParams(HMapOverlay overlay, uint32_t count, const MapOverlayParam* entries);
void MapOverlayUpdate(HMapOverlay overlay, const MapOverlayPlace& place, const Vec2& direction);
void MapOverlaySetScale(HMapOverlay overlay, float scale);
void MapOverlaySetRect(HMapOverlay overlay, const MapRect& rect);
void MapOverlaySetSize(HMapOverlay overlay, float halfSize);
void MapOverlaySetLayerTexture(HMapOverlay overlay, uint32_t layer, HGrTexture texture);
