// The overlays, the pattern and the edge mask of the world map view (gmmapview.h).
#include <algorithm>

#include "base/rtl/handle.h"
#include "engine/const/constmission.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtransform.h"
#include "ui/game/map/gmmapart.h"
#include "ui/game/map/gmmapviewint.h"

namespace {

// Builds and drives the layers that span the whole world map: two drifting overlays, a repeating
// pattern and the mask along the edges. The overlays exist only when the view has
// GM_MAP_VIEW_OVERLAYS, and building and animating test that same flag, so animation finds its
// models in place. Map coordinates grow downward while model space grows upward, so y is negated
// and its ends swapped wherever a rectangle crosses over. The mask depends on the view's bounds
// and on edgeExtent, which grows with the view rectangle; the setters rebuild the mask only after
// a real change and only once it exists.
const uint32_t OVERLAY_TEXTURE_FLAGS = 16;
const uint32_t OVERLAY_ART[2] = {78881, 78880};
const uint32_t OVERLAY2_ART = 72304;
const uint32_t PATTERN_ART = 72168;
const uint32_t OVERLAY_LAYER_FLAGS = 3610;
// The pattern repeats every 192 map units, the overlays drift across 6144.
const float PATTERN_REPEAT_UNITS = 192.0f;
const float OVERLAY_REPEAT_UNITS = 6144.0f;
const float EDGE_BAND_INSIDE = 85.0f;
const float EDGE_BAND_OUTSIDE = 16.0f;
// Position and one texture-coordinate set.
const uint32_t QUAD_VERTEX_FORMAT = 0x101;

HGrTexture ArtTexture(uint32_t fileId) {
    return GmMapArtTexture(fileId, OVERLAY_TEXTURE_FLAGS);
}

// The shorter side of the world in map units, from which the pattern and overlay scales are
// derived.
float WorldSide(const GmMapView* view) {
    return float(std::min(view->chunkCX, view->chunkCY) * GM_MAP_CHUNK_UNITS);
}

// One quad over the whole world, its texture square: v reaches chunkCY / chunkCX at the bottom.
HGrModel WorldQuadCreate(const GmMapView* view, HGrMaterial material) {
    const float w = float(view->chunkCX * GM_MAP_CHUNK_UNITS), h = float(view->chunkCY * GM_MAP_CHUNK_UNITS);
    // A world of 4 by 3 chunks gets v = 0.75, so a texel covers the same distance across and down.
    const float v = float(view->chunkCY) / float(view->chunkCX);
    const float vertices[4][5] = {{0, 0, 0, 0, 0}, {w, 0, 0, 1, 0}, {0, -h, 0, 0, v}, {w, -h, 0, 1, v}};
    static const uint16_t INDICES[6] = {0, 3, 2, 0, 1, 3};
    HGrGeoset geoset = GrGeosetCreate(4, QUAD_VERTEX_FORMAT, vertices, 6, INDICES, 0);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleCloseSafe(geoset);
    // The world transform is reset before the model takes it, so nothing left over from earlier
    // drawing can shift the quad.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    return model;
}

// A world quad of one layer of `fileId` by texture operation 15.
HGrModel OneLayerQuadCreate(const GmMapView* view, uint32_t fileId) {
    HGrTexture texture = ArtTexture(fileId);
    const uint32_t texOp = 15, layerFlags = OVERLAY_LAYER_FLAGS;
    const int32_t texArray = 0, texTransform = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &layerFlags, &texArray, &texTransform, 992, 0);
    HGrModel model = WorldQuadCreate(view, material);
    HandleCloseSafe(material);
    HandleCloseSafe(texture);
    return model;
}

// Both layers share one quad. texTransform gives layer 0 and layer 1 separate transform slots,
// which lets GmMapViewAnimateOverlays drift them at different speeds.
HGrModel TwoLayerQuadCreate(const GmMapView* view) {
    const HGrTexture textures[2] = {ArtTexture(OVERLAY_ART[0]), ArtTexture(OVERLAY_ART[1])};
    const uint32_t texOps[2] = {7, 7}, layerFlags[2] = {OVERLAY_LAYER_FLAGS, OVERLAY_LAYER_FLAGS};
    const int32_t texArray[2] = {0, 0}, texTransform[2] = {0, 1};
    HGrMaterial material = GrMaterialCreate(2, textures, texOps, layerFlags, texArray, texTransform, 992, 0);
    HGrModel model = WorldQuadCreate(view, material);
    HandleCloseSafe(material);
    for (HGrTexture texture : textures)
        HandleCloseSafe(texture);
    return model;
}

// The offset comes from the total clock and not from the last step, so uneven frame times do not
// add up: at speed 0.01 and t = 100 it is (-1, 1).
void SetTexDrift(HGrModel model, uint32_t index, float speed, float t, float scale) {
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE0, GrVec3{-speed * t, speed * t, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE0, scale);
    GrModelSetTexTransform0(model, index);
}

// Whether the rectangle overlaps the world's own bounds with some area.
bool OverlapsWorld(const GmMapView* view, const GmMapModelRect& r) {
    const ConstWorld* record = ConstWorldGet(view->world);
    const float x0 = std::max(r.x0, float(record->originX)), x1 = std::min(r.x1, float(record->width));
    const float y0 = std::max(r.y0, -float(record->height)), y1 = std::min(r.y1, -float(record->originY));
    // Strict comparisons: rectangles that only touch along an edge, or that are empty, do not
    // overlap.
    return x1 > x0 && y1 > y0;
}

// Exact comparison is intended here, as it only serves to skip work when the same values are set
// again.
bool SameRect(const GmMapModelRect& a, const GmMapModelRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

}  // namespace

void GmMapViewBuildOverlays(GmMapView* view) {
    if (view->flags & GM_MAP_VIEW_OVERLAYS) {
        view->overlay1 = TwoLayerQuadCreate(view);
        view->overlay2 = OneLayerQuadCreate(view, OVERLAY2_ART);
    }
    view->pattern = OneLayerQuadCreate(view, PATTERN_ART);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    // A shorter side of 3072 units gives a scale of 16.
    GrTransformScale(GR_TRANSFORM_TEXTURE0, WorldSide(view) / PATTERN_REPEAT_UNITS);
    GrModelSetTexTransform0(view->pattern, 0);
}

void GmMapViewAnimateOverlays(GmMapView* view) {
    if (!(view->flags & GM_MAP_VIEW_OVERLAYS))
        return;
    // With a shorter side of 3072 units g is 0.5, so the three layers below are scaled by 0.5, 1.5
    // and 0.75.
    const float t = view->clock, g = WorldSide(view) / OVERLAY_REPEAT_UNITS;
    SetTexDrift(view->overlay1, 0, 0.01f, t, g);
    SetTexDrift(view->overlay2, 0, 0.01f, t, 3 * g);
    SetTexDrift(view->overlay1, 1, 0.005f, t, 1.5f * g);
}

void GmMapViewBuildEdgeMask(GmMapView* view) {
    // The inset grows by 4 for each parchment tile after the first along the longer side: 5 by 3
    // tiles give 16.
    const float inset = 4.0f * float(std::max(view->parchmentCX, view->parchmentCY) - 1);
    const float band = OverlapsWorld(view, view->bounds) ? EDGE_BAND_INSIDE : EDGE_BAND_OUTSIDE;
    if (view->edgeMask)
        GmMapEdgeMaskUpdate(view->edgeMask, view->bounds, view->edgeExtent, inset, band);
    else
        view->edgeMask = GmMapEdgeMaskCreate(view->bounds, view->edgeExtent, inset, band);
}

void GmMapViewSetBounds(GmMapView* view, float x0, float y0, float x1, float y1) {
    // Map rows 100 to 300 become model y -300 to -100, which keeps y0 the lower edge.
    const GmMapModelRect bounds = {x0, -y1, x1, -y0};
    if (SameRect(bounds, view->bounds))
        return;
    view->bounds = bounds;
    // New bounds discard whatever growth earlier view rectangles had given the extent.
    view->edgeExtent = bounds;
    if (view->edgeMask)
        GmMapViewBuildEdgeMask(view);
}

// The view rectangle is stored in map coordinates, but the extent is in model space, hence the
// negated y. The extent only ever grows here, so panning back over ground already covered rebuilds
// nothing.
void GmMapViewSetViewRect(GmMapView* view, float x0, float y0, float x1, float y1) {
    view->viewRect = {x0, y0, x1, y1};
    GmMapModelRect& e = view->edgeExtent;
    const GmMapModelRect grown = {std::min(e.x0, x0), std::min(e.y0, -y1), std::max(e.x1, x1), std::max(e.y1, -y0)};
    if (SameRect(grown, e))
        return;
    e = grown;
    if (view->edgeMask)
        GmMapViewBuildEdgeMask(view);
}
