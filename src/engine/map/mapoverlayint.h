// The overlay record behind an HMapOverlay handle, shared by the overlay API and the per-frame
// update.
#pragma once

#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/map/mapoverlay.h"

// Overlay flags.
const uint32_t MAP_OVERLAY_SQUARE = 0x1;
const uint32_t MAP_OVERLAY_DIRTY = 0x2;  // the ground copy is out of date
const uint32_t MAP_OVERLAY_HIDDEN = 0x4;

struct MapOverlayLayer {
    HGrTexture texture;
    uint32_t flags;
    float params[MAP_OVERLAY_PARAMS];
};

struct MapOverlay : CHandleObject {
    ~MapOverlay() override;

    uint32_t checksum = 0;  // of the last ground copy
    uint32_t color = 0xFFFFFFFF;  // ARGB
    Vec2 direction = {0.0f, 0.0f};  // sine and cosine of the turn
    uint32_t flags = 0;
    HGrGeoset geoset = nullptr;
    TArray<MapOverlayLayer> layers;
    HGrMaterial material = nullptr;
    HGrModel model = nullptr;
    Vec2 position = {0.0f, 0.0f};
    uint32_t pathMap = 0;  // 0: on the ground, else on the prop of that path map
    uint32_t word = 0;
    float radius = 0.0f;  // the square's half size, or half the rectangle's diagonal
    MapRect rect = {};  // about the position
    Vec2 texScale = {0.0f, 0.0f};
    float scaleFactor = 1.0f;
    MapOverlayEntry entry;
};

// The overlay's colour with alpha `alpha`, given to its model.
void IMapOverlayApplyColor(MapOverlay* overlay, uint8_t alpha);
