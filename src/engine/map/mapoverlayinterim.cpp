// Implements the interims of mapoverlayinterim.h.
#include "engine/map/mapoverlayinterim.h"

// Callers must be ready for a null handle: this and the half-size form return null whatever the
// rectangle, layer count or arrays hold, and read none of them.
HMapOverlay MapOverlayCreateRect(const MapRect&, uint32_t, const HGrTexture*, const uint32_t*) {
    return nullptr;
}

HMapOverlay MapOverlayCreate(float, uint32_t, const HGrTexture*, const uint32_t*) {
    return nullptr;
}

HGrTexture MapOverlayGetLayerTexture(HMapOverlay, uint32_t) {
    return nullptr;
}

// These bodies never look at the handle, so the null one that creation returns can be passed to
// them.
void MapOverlayHide(HMapOverlay) {}
void MapOverlayShow(HMapOverlay) {}
void MapOverlaySetColor(HMapOverlay, uint32_t) {}
void MapOverlaySetAlpha(HMapOverlay, uint8_t) {}
void MapOverlaySetParams(HMapOverlay, uint32_t, const MapOverlayParam*) {}
void MapOverlayUpdate(HMapOverlay, const MapOverlayPlace&, const Vec2&) {}
void MapOverlaySetScale(HMapOverlay, float) {}
void MapOverlaySetRect(HMapOverlay, const MapRect&) {}
void MapOverlaySetSize(HMapOverlay, float) {}
void MapOverlaySetLayerTexture(HMapOverlay, uint32_t, HGrTexture) {}
