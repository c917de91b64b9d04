// Implements the overlay handles of mapoverlay.h: creation, the layers and their material, and
// the changes the agent views make.
#include "engine/map/mapoverlayint.h"

#include <cmath>
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"

namespace {

// Creates overlays on the current map and applies later changes to them. CreateOverlay sets the
// shape, copies the layers, builds the material from them and links the overlay into the map's
// list before wrapping it in a handle. Changes of place, shape, scale or texture mark the overlay
// dirty for the next map update, while colour changes go straight to the model if there is one.
// The two shape setters keep the square flag, rectangle, radius and texture scale in step.
const float DEFAULT_PARAMS[MAP_OVERLAY_PARAMS] = {0.5f, 0.0f, 0.5f, 0.1f, 0.0f, 2.0f, 0.7853982f};
const uint32_t TEXOP_MODULATE = 7;
const uint32_t TEXOP_NEXT = 8;  // added for layers of MAP_OVERLAY_LAYER_STAGE_OP
const uint32_t STAGE_FLAGS = 0x980;
const uint32_t STAGE_FLAGS_ALPHA = 0x99A;
const uint32_t MATERIAL_FLAGS = 64;
const uint32_t MATERIAL_SORT = 4;

// Callers use the result without a null test, so they need a live overlay handle.
MapOverlay* Get(HMapOverlay handle) {
    return static_cast<MapOverlay*>(HandleGet(handle, MAP_OVERLAY_KEY));
}

void MarkDirty(MapOverlay* overlay) {
    overlay->flags |= MAP_OVERLAY_DIRTY;
}

// Divides by both sides, so the rectangle must have passed through Widened first.
void SetRectShape(MapOverlay* overlay, const MapRect& rect) {
    overlay->flags &= ~MAP_OVERLAY_SQUARE;
    overlay->rect = rect;
    const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    // Half the diagonal: a rectangle of 60 by 80 has radius 50.
    overlay->radius = 0.5f * std::sqrt(w * w + h * h);
    // One texture repeat spans each side, with y flipped: 60 by 80 gives 1/60 and -1/80.
    overlay->texScale = {1.0f / w, -1.0f / h};
}

// The radius is half a side here, not half the diagonal. A half size of 40 gives a scale of
// 0.0125, so the 80-unit side spans one texture repeat; y is not flipped as it is for rectangles.
void SetSquareShape(MapOverlay* overlay, float halfSize) {
    overlay->flags |= MAP_OVERLAY_SQUARE;
    overlay->radius = halfSize;
    overlay->rect = {-halfSize, -halfSize, halfSize, halfSize};
    overlay->texScale = {0.5f / halfSize, 0.5f / halfSize};
}

// A rectangle that is not empty, widened to at least a unit on each axis about its centre.
MapRect Widened(const MapRect& rect) {
    ASSERT_MSG(rect.x1 > rect.x0 && rect.y1 > rect.y0, "!MathRectIsEmpty(rect)");
    MapRect out = rect;
    // Sides of a unit or more stay as they are. A side from 0 to 0.3 has its centre at 0.15 and
    // becomes -0.35 to 0.65.
    const auto widen = [](float* a, float* b) {
        if (*b - *a >= 1.0f)
            return;
        const float centre = 0.5f * (*a + *b);
        *a = centre - 0.5f;
        *b = centre + 0.5f;
    };
    widen(&out.x0, &out.x1);
    widen(&out.y0, &out.y1);
    ASSERT_MSG(out.x1 >= out.x0 + 1.0f && out.y1 >= out.y0 + 1.0f, "MathRectIsValid(rect)");
    return out;
}

// Replaces the whole material, with one entry per layer in each array, in layer order. A model
// already made must be handed the new material by the caller.
void BuildMaterial(MapOverlay* overlay) {
    HandleCloseSafe(overlay->material);
    const uint32_t n = overlay->layers.Count();
    TArray<HGrTexture> textures;
    TArray<uint32_t> ops, stageFlags;
    TArray<int32_t> sets, transforms;
    for (uint32_t i = 0; i < n; ++i) {
        const MapOverlayLayer& layer = overlay->layers[i];
        textures.Add(layer.texture);
        ops.Add(TEXOP_MODULATE + ((layer.flags & MAP_OVERLAY_LAYER_STAGE_OP) ? TEXOP_NEXT : 0));
        stageFlags.Add((layer.flags & MAP_OVERLAY_LAYER_STAGE_ALPHA) ? STAGE_FLAGS_ALPHA : STAGE_FLAGS);
        sets.Add(-1);
        // Each layer uses the texture transform of its own index, which lets layers spin or zoom
        // independently.
        transforms.Add(int32_t(i));
    }
    overlay->material = GrMaterialCreate(n, textures.Ptr(), ops.Ptr(), stageFlags.Ptr(), sets.Ptr(), transforms.Ptr(),
                                         MATERIAL_FLAGS, MATERIAL_SORT);
}

HMapOverlay CreateOverlay(uint32_t layerCount, const HGrTexture* textures, const uint32_t* flags, const MapRect* rect,
                          float halfSize) {
    // Tested before anything is allocated, so the null return leaves nothing to free.
    Map* map = MapGetCurrent();
    if (!map)
        return nullptr;
    auto* overlay = MemNewObject<MapOverlay>(__FILE__, __LINE__);
    // A rectangle takes precedence and `halfSize` is then ignored; MapOverlayCreateRect passes 0
    // for it.
    if (rect)
        SetRectShape(overlay, Widened(*rect));
    else
        SetSquareShape(overlay, std::fmax(halfSize, 1.0f));
    for (uint32_t i = 0; i < layerCount; ++i) {
        // The overlay holds its own texture handles, and the caller keeps and closes the ones
        // passed in.
        MapOverlayLayer layer = {HandleDuplicate(textures[i]), flags ? flags[i] : 0, {}};
        // The defaults are in the order of MapOverlayParamIndex: pulse, zoom, then spin speed.
        std::copy(DEFAULT_PARAMS, DEFAULT_PARAMS + MAP_OVERLAY_PARAMS, layer.params);
        overlay->layers.Add(layer);
    }
    // Must follow the loop, since it reads the finished layer list.
    BuildMaterial(overlay);
    overlay->entry.overlay = overlay;
    map->overlays.list.Link(&overlay->entry);
    return HandleCreate(overlay, "HMapOverlay", MAP_OVERLAY_KEY, nullptr, nullptr);
}

// Pulsing layers share the model's colour, so they must pulse alike.
bool LayersValid(const MapOverlay* overlay) {
    // Holds the last pulsing layer seen. Comparing neighbours is enough, because equality carries
    // along the chain.
    const MapOverlayLayer* pulse = nullptr;
    for (const MapOverlayLayer& layer : overlay->layers) {
        const float* p = layer.params;
        if (layer.flags & MAP_OVERLAY_LAYER_PULSE_ALPHA) {
            // Negating the whole range test makes NaN fail too. A depth of 0 is refused and 1 is
            // accepted.
            if (!(p[MAP_OVERLAY_PULSE_DEPTH] > 0.0f && p[MAP_OVERLAY_PULSE_DEPTH] <= 1.0f) ||
                !(p[MAP_OVERLAY_PULSE_FREQUENCY] >= 0.0f))
                return false;
            if (pulse && (pulse->params[MAP_OVERLAY_PULSE_DEPTH] != p[MAP_OVERLAY_PULSE_DEPTH] ||
                          pulse->params[MAP_OVERLAY_PULSE_PHASE] != p[MAP_OVERLAY_PULSE_PHASE] ||
                          pulse->params[MAP_OVERLAY_PULSE_FREQUENCY] != p[MAP_OVERLAY_PULSE_FREQUENCY]))
                return false;
            pulse = &layer;
        }
        // Checked per layer only: zoom acts on a layer's own transform, so layers may zoom
        // differently.
        if ((layer.flags & MAP_OVERLAY_LAYER_PULSE_ZOOM) &&
            (!(p[MAP_OVERLAY_ZOOM_DEPTH] > 0.0f && p[MAP_OVERLAY_ZOOM_DEPTH] <= 1.0f) ||
             !(p[MAP_OVERLAY_ZOOM_FREQUENCY] >= 0.0f)))
            return false;
    }
    return true;
}

}  // namespace

// The list is given the byte offset at which each entry keeps its link.
MapOverlaySet::MapOverlaySet() : list(int32_t(offsetof(MapOverlayEntry, link))) {}

MapOverlaySet::~MapOverlaySet() {
    ASSERT_MSG(!list.Head(), "!m_list.Head()");
}

// Closes the texture duplicates made at creation or by MapOverlaySetLayerTexture along with the
// overlay's other handles.
MapOverlay::~MapOverlay() {
    HandleCloseSafe(model);
    HandleCloseSafe(geoset);
    HandleCloseSafe(material);
    for (MapOverlayLayer& layer : layers)
        HandleCloseSafe(layer.texture);
}

// Takes alpha apart from the stored colour, so a model can be drawn with another alpha while
// `color` keeps the one that was set. With colour 0xC8FFFFFF and alpha 0x64 the model gets
// 0x64FFFFFF.
void IMapOverlayApplyColor(MapOverlay* overlay, uint8_t alpha) {
    // Without a model there is nothing to colour yet; the setters have already stored the value.
    if (!overlay->model)
        return;
    const uint32_t color = (overlay->color & 0xFFFFFF) | uint32_t(alpha) << 24;
    GrModelSetColor(overlay->model, &color);
}

HMapOverlay MapOverlayCreateRect(const MapRect& rect, uint32_t layerCount, const HGrTexture* textures,
                                 const uint32_t* flags) {
    return CreateOverlay(layerCount, textures, flags, &rect, 0.0f);
}

HMapOverlay MapOverlayCreate(float halfSize, uint32_t layerCount, const HGrTexture* textures, const uint32_t* flags) {
    return CreateOverlay(layerCount, textures, flags, nullptr, halfSize);
}

HGrTexture MapOverlayGetLayerTexture(HMapOverlay handle, uint32_t layer) {
    MapOverlay* overlay = Get(handle);
    ASSERT_MSG(layer < overlay->layers.Count(), "index < m_count");
    return HandleDuplicate(overlay->layers[layer].texture);
}

void MapOverlayHide(HMapOverlay handle) {
    Get(handle)->flags |= MAP_OVERLAY_HIDDEN;
}

void MapOverlayShow(HMapOverlay handle) {
    Get(handle)->flags &= ~MAP_OVERLAY_HIDDEN;
}

void MapOverlaySetColor(HMapOverlay handle, uint32_t color) {
    MapOverlay* overlay = Get(handle);
    if (overlay->color == color)
        return;
    overlay->color = color;
    IMapOverlayApplyColor(overlay, uint8_t(color >> 24));
}

void MapOverlaySetAlpha(HMapOverlay handle, uint8_t alpha) {
    MapOverlay* overlay = Get(handle);
    if (uint8_t(overlay->color >> 24) == alpha)
        return;
    // Replaces the top byte alone: 0xFFFFFFFF with alpha 200 becomes 0xC8FFFFFF. No dirty mark is
    // needed, as the copied ground does not depend on colour.
    overlay->color = (overlay->color & 0xFFFFFF) | uint32_t(alpha) << 24;
    IMapOverlayApplyColor(overlay, alpha);
}

void MapOverlaySetParams(HMapOverlay handle, uint32_t count, const MapOverlayParam* entries) {
    MapOverlay* overlay = Get(handle);
    for (uint32_t i = 0; i < count; ++i) {
        const MapOverlayParam& entry = entries[i];
        ASSERT_MSG(entry.layerIndex < overlay->layers.Count(), "ptr->layerIndex < m_layerArray.Count()");
        ASSERT_MSG(entry.param < MAP_OVERLAY_PARAMS, "ptr->param < MAP_OVERLAY_PARAMS");
        overlay->layers[entry.layerIndex].params[entry.param] = entry.value;
    }
    // Runs after the whole batch, so one call can change the pulse of several layers even though
    // they differ midway. The values are already stored by then.
    ASSERT_MSG(LayersValid(overlay), "validated");
}

void MapOverlayUpdate(HMapOverlay handle, const MapOverlayPlace& place, const Vec2& direction) {
    MapOverlay* overlay = Get(handle);
    // The comparison is exact, so the slightest move marks the overlay. `word` is left out: a call
    // that changes it alone returns here and the old word stays.
    if (overlay->position.x == place.position.x && overlay->position.y == place.position.y &&
        overlay->pathMap == place.map && overlay->direction.x == direction.x && overlay->direction.y == direction.y)
        return;
    overlay->position = place.position;
    overlay->pathMap = place.map;
    overlay->word = place.word;
    overlay->direction = direction;
    MarkDirty(overlay);
}

void MapOverlaySetScale(HMapOverlay handle, float scale) {
    ASSERT_MSG(scale <= 1.0f, "scale <= 1.0f");
    MapOverlay* overlay = Get(handle);
    // Stored as the reciprocal: a scale of 0.5 becomes a factor of 2.
    overlay->scaleFactor = 1.0f / scale;
    MarkDirty(overlay);
}

void MapOverlaySetRect(HMapOverlay handle, const MapRect& rect) {
    MapOverlay* overlay = Get(handle);
    // Also turns a square overlay into a rectangle one, as the shape setter clears the square
    // flag; layers and material stay.
    SetRectShape(overlay, Widened(rect));
    MarkDirty(overlay);
}

void MapOverlaySetSize(HMapOverlay handle, float halfSize) {
    MapOverlay* overlay = Get(handle);
    // Zero, negative and NaN sizes all become 1, which keeps the division in SetSquareShape
    // finite.
    SetSquareShape(overlay, std::fmax(halfSize, 1.0f));
    MarkDirty(overlay);
}

void MapOverlaySetLayerTexture(HMapOverlay handle, uint32_t layer, HGrTexture texture) {
    MapOverlay* overlay = Get(handle);
    ASSERT_MSG(layer < overlay->layers.Count(), "layerIndex < m_layerArray.Count()");
    // The old handle is closed only after the new texture is duplicated, so setting the same
    // texture again cannot release it in between.
    HGrTexture old = overlay->layers[layer].texture;
    overlay->layers[layer].texture = HandleDuplicate(texture);
    HandleCloseSafe(old);
    BuildMaterial(overlay);
    // The model was given the material that BuildMaterial has just closed, so it must take the new
    // one.
    if (overlay->model)
        GrModelSetMaterial(overlay->model, 0, overlay->material);
    MarkDirty(overlay);
}
