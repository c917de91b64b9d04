// Implements MapOverlaysUpdate and MapOverlaysInvalidate of mapoverlay.h: copying the ground under
// the overlays and animating their layers.
#include <cmath>

#include "base/rtl/handle.h"
#include "engine/gr/grtransform.h"
#include "engine/map/mapint.h"
#include "engine/map/mapoverlayint.h"
#include "engine/map/mapquery.h"
#include "engine/map/props/props.h"
#include "engine/map/terrain/terrainquery.h"
#include "engine/model/model.h"

namespace {

const float OVERLAY_TWO_PI = 6.2831855f;
// The ground copy is drawn this far above the ground (z grows downward).
const float LIFT = -0.5f;

// The geometry of a prop's surface under the overlay; false, leaving the overlay as it was, when
// the path map names no prop that has a model.
bool QueryProp(Map* map, MapOverlay* overlay, uint32_t* changed) {
    if (!map->path || !map->props)
        return false;
    uint32_t index, layer;
    PathGetProp(map->path, overlay->pathMap, &index, &layer);
    // An agent's path map from the server may name no prop of this map.
    if (index == PATH_NO_PROP || index >= PropsGetCount(map->props))
        return false;
    HModel model = PropsGetModel(map->props, index);
    if (!model)
        return false;
    float altitude = 0.0f;
    MapQueryAltitude({overlay->position.x, overlay->position.y, overlay->pathMap, nullptr}, overlay->radius, &altitude,
                     nullptr);
    const float point[3] = {overlay->position.x, overlay->position.y, altitude};
    ModelQueryCollisionGeoset(model, point, layer + 1, overlay->radius, &overlay->geoset, &overlay->checksum, changed);
    HandleClose(model);
    return true;
}

void QueryGround(Map* map, MapOverlay* overlay, uint32_t* changed) {
    if (!map->terrain)
        return;
    const Vec2 at = overlay->position;
    if (overlay->flags & MAP_OVERLAY_SQUARE) {
        TerrainQueryGeoset(map->terrain, {at.x, at.y, overlay->radius}, &overlay->geoset, &overlay->checksum, changed);
        return;
    }
    const float s = overlay->direction.x, c = overlay->direction.y;
    const MapRect& r = overlay->rect;
    const Vec2 local[4] = {{r.x0, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}, {r.x1, r.y0}};
    Vec2 quad[4];
    for (uint32_t k = 0; k < 4; ++k)
        quad[k] = {at.x + local[k].x * c - local[k].y * s, at.y + local[k].x * s + local[k].y * c};
    TerrainQueryGeosetRect(map->terrain, quad, &overlay->geoset, &overlay->checksum, changed);
}

void RebuildOverlay(Map* map, MapOverlay* overlay) {
    uint32_t changed = 0;
    if (overlay->pathMap) {
        if (!QueryProp(map, overlay, &changed))
            return;
    } else {
        QueryGround(map, overlay, &changed);
    }
    if (!changed)
        return;
    HandleCloseSafe(overlay->model);
    overlay->model = nullptr;
    if (!overlay->geoset)
        return;
    HGrGeometry geometry = overlay->geoset;
    overlay->model = GrModelCreate(1, &geometry, &overlay->material, nullptr, &overlay->color);
    if (!overlay->model)
        return;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0.0f, 0.0f, LIFT});
    GrModelSetTransform(overlay->model, 0);
}

// Each layer's texture transform at clock `t`: the ground copy carries no texture coordinates, so
// they come from its camera-space positions taken back to the world, about the overlay's centre,
// turned, scaled and moved to the texture's middle.
void Animate(MapOverlay* overlay, float t) {
    for (uint32_t i = 0; i < overlay->layers.Count(); ++i) {
        const MapOverlayLayer& layer = overlay->layers[i];
        const float* p = layer.params;
        if (layer.flags & MAP_OVERLAY_LAYER_PULSE_ALPHA) {
            const float wave =
                std::sin(OVERLAY_TWO_PI * p[MAP_OVERLAY_PULSE_FREQUENCY] * (t + p[MAP_OVERLAY_PULSE_PHASE])) + 1.0f;
            const float alpha = (1.0f - wave * p[MAP_OVERLAY_PULSE_DEPTH] / 2.0f) * float(overlay->color >> 24);
            IMapOverlayApplyColor(overlay, uint8_t(std::lround(alpha)));
        }
        float s = overlay->direction.x, c = overlay->direction.y;
        if (layer.flags & MAP_OVERLAY_LAYER_SPIN) {
            s = std::sin(t * p[MAP_OVERLAY_SPIN_SPEED]);
            c = std::cos(t * p[MAP_OVERLAY_SPIN_SPEED]);
        }
        float su = overlay->scaleFactor * overlay->texScale.x, sv = overlay->scaleFactor * overlay->texScale.y;
        if (layer.flags & MAP_OVERLAY_LAYER_PULSE_ZOOM) {
            const float wave =
                std::sin(OVERLAY_TWO_PI * p[MAP_OVERLAY_ZOOM_FREQUENCY] * (p[MAP_OVERLAY_ZOOM_PHASE] + t)) + 1.0f;
            const float zoom = 2.0f / (2.0f - wave * p[MAP_OVERLAY_ZOOM_DEPTH]);
            su *= zoom;
            sv *= zoom;
        }
        const MapRect& r = overlay->rect;
        const float cx = overlay->position.x + 0.5f * (r.x0 + r.x1), cy = overlay->position.y + 0.5f * (r.y0 + r.y1);
        // Each operation applies before those already in the slot.
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, {0.5f, 0.5f, 0.0f});
        GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, {su, sv, 1.0f});
        GrTransformMultiplyAxes(GR_TRANSFORM_TEXTURE0, {c, -s, 0.0f, 0.0f}, {s, c, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f});
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, {-cx, -cy, 0.0f});
        GrTransformMultiplyInverseView(GR_TRANSFORM_TEXTURE0);
        GrModelSetTexTransform0(overlay->model, i);
    }
}

}  // namespace

void MapOverlaysUpdate(MapOverlaySet* set, Map* map, float elapsed, TArray<HGrModel>* models) {
    set->clock = set->list.Head() ? set->clock + elapsed : 0.0;
    const auto t = float(set->clock);
    for (MapOverlayEntry* entry = set->list.Head(); entry; entry = set->list.Next(entry)) {
        MapOverlay* overlay = entry->overlay;
        if ((overlay->flags & MAP_OVERLAY_HIDDEN) || !(overlay->color >> 24))
            continue;
        if ((overlay->flags & MAP_OVERLAY_DIRTY) || set->rebuildAll) {
            overlay->flags &= ~MAP_OVERLAY_DIRTY;
            RebuildOverlay(map, overlay);
        }
        if (!overlay->model)
            continue;
        Animate(overlay, t);
        models->Add(overlay->model);
    }
    set->rebuildAll = 0;
}

void MapOverlaysInvalidate(MapOverlaySet* set) {
    set->rebuildAll = 1;
}
