// The product's shared art: a selection highlight, a bottom bar, a wide art band across the top of
// a screen, a framed panel, a small three-state button and a bullet beside text links. Screens
// call the routines from their content builds or push the classes on their own frames.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"

// Draws the highlight art around `rect` (grown by 2) on `layer`: selected, highlighted or both;
// false, drawing nothing, when neither. `out` as FrameContentAddArtBorder's.
bool UiArtDrawHighlight(uint32_t frameId, const MathRect& rect, uint32_t layer, bool selected, bool highlighted,
                        HGrModel* out);

// The bar art along the lower 64 units of a frame of `size`.
void UiArtDrawBottomBar(uint32_t frameId, Vec2 size, uint32_t layer);
// The same art as a header along the upper 64 units.
void UiArtDrawHeader(uint32_t frameId, Vec2 size, uint32_t layer);

// A band of art across the upper part of a frame: a left cap, a stretched middle and a mirrored
// right cap. `height` units high; the caps are `cap` units wide and show `capExtent` of the art's
// width; the art is `artHeight` texels high, of which the band leaves out the outer two rows.
struct UiArtBand {
    uint32_t file;
    uint32_t textureFlags;
    uint32_t layerFlags;
    float height;
    float cap;
    float capExtent;
    float artHeight;
};
// The band over the upper 128 units of the pre-game screens.
extern const UiArtBand UI_ART_BAND_TOP;

// Draws `band` across a frame of `size`; it becomes the layer's only model.
void UiArtDrawBand(uint32_t frameId, Vec2 size, uint32_t layer, const UiArtBand& band);

// A quad of `size` with `count` texture sets, set k running from origins[k] over extents[k]; the
// caller owns the geoset.
HGrGeoset UiArtCreateQuadGeoset(Vec2 size, uint32_t count, const Vec2* extents, const Vec2* origins);

// A material of one layer showing the art file `fileId`, or null when its texture cannot be made.
HGrMaterial UiArtMaterial(uint32_t fileId, uint32_t textureFlags, uint32_t layerOp, uint32_t layerFlags,
                          uint32_t materialFlags, uint32_t sort);

// Frame classes: a framed panel, a small three-state button (32 x 16), a bullet left of a link.
// A frame of its own for the bottom bar, which lets the mouse through to what lies under it.
uint32_t UiArtBottomBarProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiArtPanelProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiArtSmallButtonProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiArtBulletProc(const FrameMsgHdr* hdr, void* data, void* result);

// One vertex of the band: position, then texture coordinate.
struct UiArtBandVertex {
    float x, y, z, u, v;
};
const uint32_t UI_ART_BAND_VERTICES = 8;

// The band's vertices for a frame of `size` (pixel rounding left to the caller).
void UiArtBandVertices(Vec2 size, const UiArtBand& band, UiArtBandVertex (&vertices)[UI_ART_BAND_VERTICES]);
