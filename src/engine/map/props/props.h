// The map's props: the static models placed on a map (buildings, rocks, trees, bridges, gates).
// One Props object per map, imported from the map's Props chunk or empty; it files the props in a
// spatial partition, lists each frame those in visible cells, makes a prop's model the first time
// it is seen and fades props that stand between the camera and its target. Map code colours
// props, hands their textures to callbacks and starts their animations by prop index. Game thread
// only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grtexture.h"
#include "engine/map/props/propcollisionpoint.h"
#include "engine/model/model.h"

struct Props;
struct MapParams;

// Prop flags; the low byte comes from the map file.
const uint32_t PROP_FLAG_NO_COLLISION = 0x01;     // the bloat takes no outlines from its model
const uint32_t PROP_FLAG_ALWAYS_VISIBLE = 0x02;   // listed every frame, never an impostor
const uint32_t PROP_FLAG_HAS_ID = 0x04;
const uint32_t PROP_FLAG_MODEL_OPTION = 0x08;     // created with model option 0x40
const uint32_t PROP_FLAG_NO_IMPOSTOR = 0x10;
const uint32_t PROP_FLAG_CUBE_MAP = 0x20;         // blit slot 4 takes the nearest cube map
const uint32_t PROP_FLAG_RENDER_TARGET = 0x40;    // blit slot 5 takes post-processing target 3
const uint32_t PROP_FLAG_NO_SIGHT = 0x80;         // does not block sight

const uint32_t PROP_NO_ID = 0xFFFFFFFF;

// One prop as the sight builder sees it.
struct PropPlacement {
    const wchar_t* modelName;  // owned by the props
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    float scale;
    uint32_t id;  // PROP_NO_ID when it has none
    uint32_t flags;
    uint32_t propIndex;
};

// A texture handler: called with the texture a prop's colour work applies to, the handler's key and
// 1 when that texture is blit slot 2 (0 for slot 1).
typedef void (*PropTextureCallback)(HGrTexture texture, uint32_t key, uint32_t slot2);

// --- Lifecycle ---

// Props without any prop, over the parameters' world rectangle.
Props* PropsCreate(const MapParams& params);
// Props from a bloated Props payload and its chunk's packed file-name list; with `keepPathData` the
// collision points, layer table and portal points are kept for the path build. Null (logged) when
// the payload is refused.
Props* PropsImport(const MapParams& params, uint32_t bytes, const void* data, const wchar_t* names,
                   bool keepPathData);
void PropsDestroy(Props* props);

// --- Queries (an index beyond the props is fatal) ---

uint32_t PropsGetCount(const Props* props);
// The prop index of `id`, or -1.
int32_t PropsFindById(const Props* props, uint32_t id);
// A duplicate of the prop's model (the caller closes it), or null before it was first seen.
HModel PropsGetModel(const Props* props, uint32_t index);
// The prop's model file name once its model exists, else null.
const wchar_t* PropsGetModelName(const Props* props, uint32_t index);
// The height of walkable layer `propLayer` (0-based) of the prop's model under `point`; false (and
// 0) while the prop has no model.
bool PropsQueryAltitude(const Props* props, uint32_t index, uint32_t propLayer, const Vec3& point, float value,
                        float* altitude);
// The nearest collision layer hit by the props seen last frame along `start` + t `direction`, t
// below `*distance` (which shrinks): the prop index and the 1-based layer, both 0 without a hit.
bool PropsIntersectLine(const Props* props, const Vec3& start, const Vec3& direction, float* distance,
                        uint32_t* propIndex, uint32_t* propLayer);
// Whether the segment may hit the prop's bounding cylinder.
bool PropsTestCylinder(const Props* props, uint32_t index, const Vec3& start, const Vec3& direction, float distance);
// Whether the segment hits the render models the prop drew in the last frame; `*distance` shrinks.
bool PropsPickModels(const Props* props, uint32_t index, const Vec3& start, const Vec3& direction, float* distance);
// The prop of every global path layer (entry 0 the ground's) of an import that kept path data.
const uint16_t* PropsGetLayerProps(const Props* props, uint32_t* count);
// Appends the kept collision points, and the portal points as x, y pairs.
void PropsGetPathPoints(const Props* props, TArray<PropCollisionPoint>* collisionPoints,
                        TArray<float>* portalPoints);
// Appends one record per prop in index order.
void PropsGetPlacements(const Props* props, TArray<PropPlacement>* placements);

// --- Changes by map code ---

// Restores blit slot `slot` of the prop's model to its default texture.
void PropsBlitTexture(Props* props, uint32_t index, uint32_t slot);
void PropsStartAnimation(Props* props, uint32_t index, uint32_t key, uint32_t flags);
void PropsSetColor(Props* props, uint32_t index, float brightness, float contrast, float hue, float saturation,
                   float value);
// Key 0 removes the prop's handler.
void PropsSetTextureHandler(Props* props, uint32_t index, uint32_t key, PropTextureCallback callback);
// The debug views 0..6 in turn (6 is the normal view).
void PropsCycleVisMode(Props* props);
void PropsEnableFading(Props* props, bool enable);
// The range multiplier of props objects created afterwards; 0 sets 1.
void PropsSetRangeScale(float scale);

// --- Per frame ---

void PropsUpdateView(Props* props, const Vec3& eye, const Vec3& target, float viewRange);
// Animates the props seen directly (selector 0; their render models also into `second` when they
// take the render target) or in reflections (selector 1).
void PropsAnimate(Props* props, uint32_t selector, float elapsed, uint32_t tick, TArray<HGrModel>* models,
                  TArray<HGrModel>* second);
// One frame of the fade of a prop that does or does not hide the camera's target: it holds for
// 1.5 s, fades to 0.2 at 2 per second, and after 0.5 s clear returns at 4 per second. The zones'
// ground cover fades the same way.
void PropFadeStep(bool occluding, float elapsed, float* opacity, float* delay);
