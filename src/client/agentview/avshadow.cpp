// Implements avshadow.h.
#include "client/agentview/avshadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avshadowextent.h"
#include "client/agentview/avview.h"
#include "client/pref/pref.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/map/map.h"
#include "engine/map/mapoverlay.h"
#include "engine/map/mapquery.h"

namespace {

// Keeps one record per shadow and a pool of textures, both reached through Shadows(), and decides
// which shadows draw their model into a texture and which show the round blob. An index of 0 or
// more is an entry of the texture array held by that shadow; -1 means the blob.
// AvShadowUpdateProximity ranks the shadows and starts fade-outs, AvShadowUpdate advances the
// fades and draws, and AvShadowFinishTransitions swaps the textures once the fades have ended.
// AvShadowStartup has to run before shadows are created, as it loads the blob, builds the pool and
// sets the sun's angle.
const uint32_t BLOB_TEXTURE_FILE = 9087;
const uint32_t BLOB_TEXTURE_FLAGS = 32;
const uint32_t SHADOW_LAYER_FLAGS = 10;
const float BLOB_SCALE = 0.75f;
const float BLOB_MAX_RADIUS = 150.0f;
// Models this wide or tall keep a blob: their rendered shadow would not fit a texture.
const float LARGE_RADIUS = 150.0f;
const float LARGE_HEIGHT = 200.0f;
// Shadows fade out between these camera distances; farther with the highest detail setting.
const float FADE_NEAR = 1000.0f;
const float FADE_FAR = 1500.0f;
const float FADE_FAR_DETAILED = 2500.0f;
const uint32_t PREF_DETAIL = 4;
const int32_t DETAIL_HIGHEST = 4;
const float DARKNESS_MAX = 0.75f;
const uint32_t DEFAULT_MODE = 0;
// A texture change fades out, then in, over a quarter of a second each.
const float TRANSITION_RATE = 4.0f;
const float SORT_BIAS = 0.0001f;
// The sun's elevation is kept between 40 and 85 degrees.
const float SUN_LOWEST = 0.6981317f;
const float SUN_HIGHEST = 1.4835298f;
// Devices that render into textures say so in this bit of this metric.
const uint32_t METRIC_CAPS = 19;
const uint32_t CAP_RENDER_TO_TEXTURE = 0x80000;
const uint32_t TARGET_SIZE = 256;
const float HALF_TEXEL = 0.0009765625f;
const float SUN_DISTANCE = 12500.0f;
const float SUN_DEPTH = 25000.0f;
// Keeps the model off the edges of the shared target: 0.01015625 of 256 texels leaves a cleared
// border of 2.6 texels on each side.
const GrViewport SHADOW_VIEWPORT = {0.01015625f, 0.01015625f, 0.98984375f, 0.98984375f};
const GrViewport FULL_VIEWPORT = {0, 0, 1, 1};
const uint32_t NO_HAZE = 0xFFFFFFFF;

struct GroupDesc {
    uint32_t capacity;
    uint32_t width;
    uint32_t height;
    bool operator==(const GroupDesc&) const = default;
};

// The groups of each mode: none, none, one texture, nine, thirty-two larger ones.
const GroupDesc MODE_GROUP[AV_SHADOW_MODES] = {{0, 0, 0}, {0, 0, 0}, {1, 128, 128}, {9, 128, 128}, {32, 256, 256}};

class CShadow : public CHandleObject {
public:
    ~CShadow() override;

    ShadowExtents extents;
    float fade = 1;
    float fadeRate = 0;  // per second; positive fades out
    float alpha = 0;
    HMapOverlay overlay = nullptr;
    Vec3 position = {};
    float sortKey = 0;
    // Set when the shadow changes between blob and group texture, and kept until an update with
    // alpha above 0. UpdateExtents then takes it as a restart of the extents, while the blob path
    // sizes the overlay for the blob again.
    bool reset = false;
    int32_t group = -1;
    // Position in the module's one texture array, which runs on across the groups, not a position
    // within the group.
    int32_t index = -1;
    // Group the shadow joins when its fade-out ends; group and index keep their old values until
    // then, so the old texture stays in use while it fades.
    int32_t target = -1;
    bool inTransition = false;
    bool first = false;
    // False for large models. They stay out of the module's shadow array, so no ranking can hand
    // them a group texture.
    bool managed = false;
};

struct ShadowModule {
    uint32_t mode = DEFAULT_MODE;
    TArray<GroupDesc> groups;
    TArray<TArray<int32_t>> freeIndices;
    // Per group, the free indices AvShadowCreate must leave for shadows in transition. With 3 free
    // and 1 reserved, two new shadows take a texture at once and a third starts as a blob.
    TArray<uint32_t> reservations;
    TArray<HGrTexture> textures;
    TArray<CShadow*> shadows;
    TArray<CShadow*> transitions;
    // Scratch list, emptied and refilled for one shadow at a time; UpdateExtents measures whatever
    // was put here last.
    TArray<HGrModel> renderModels;
    HGrTexture target = nullptr;
    HGrModel quad = nullptr;
    HGrTexture blob = nullptr;
    float sinE = 1, cosE = 0, cotE = 0;
    bool ready = false;
};

ShadowModule& Shadows() {
    static ShadowModule s_module;
    return s_module;
}

CShadow* ShadowOf(HShadow shadow) {
    return static_cast<CShadow*>(HandleGet(shadow, 0));
}

float AsFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

uint32_t ByteOf(uint32_t word, uint32_t index) {
    return word >> (8 * index) & 0xFF;
}

bool DeviceRendersToTexture() {
    return GrDeviceHasDefault() && (GrDeviceGetMetric(nullptr, METRIC_CAPS) & CAP_RENDER_TO_TEXTURE);
}

TArray<GroupDesc> GroupsOf(uint32_t mode) {
    TArray<GroupDesc> groups;
    if (MODE_GROUP[mode].capacity)
        groups.Add(MODE_GROUP[mode]);
    return groups;
}

bool SameGroups(const TArray<GroupDesc>& a, const TArray<GroupDesc>& b) {
    if (a.Count() != b.Count())
        return false;
    for (uint32_t i = 0; i < a.Count(); ++i) {
        if (!(a[i] == b[i]))
            return false;
    }
    return true;
}

// Fills the pool from module.groups and reserves every index, so new shadows start as blobs until
// AvShadowUpdateProximity has counted the real need. On a device that cannot render into textures
// freeIndices stays empty; the ranking loops run over that array, not over groups, so every shadow
// then remains a blob.
void BuildGroups() {
    ShadowModule& module = Shadows();
    if (!DeviceRendersToTexture())
        return;
    for (uint32_t g = 0; g < module.groups.Count(); ++g) {
        const GroupDesc& desc = module.groups[g];
        module.reservations.Add(desc.capacity);
        module.freeIndices.SetCount(g + 1);
        TArray<int32_t>& free = module.freeIndices[g];
        for (uint32_t i = 0; i < desc.capacity; ++i) {
            free.Add(int32_t(module.textures.Count()));
            module.textures.Add(GrTextureCreateTarget({desc.width, desc.height}, true));
        }
    }
    if (module.textures.Count())
        GrDeviceMarkTexturesUsed(nullptr, module.textures.Count(), module.textures.Ptr());
}

void ReleaseGroups() {
    ShadowModule& module = Shadows();
    for (HGrTexture texture : module.textures)
        HandleClose(texture);
    module.textures.SetCount(0);
    module.freeIndices.SetCount(0);
    module.reservations.SetCount(0);
}

// Makes the target that all rendered shadows share and the quad that copies it into an overlay's
// texture. Does nothing if the target exists or there is no device, so it may be called again.
void CreateTarget() {
    ShadowModule& module = Shadows();
    if (module.target || !GrDeviceHasDefault())
        return;
    module.target = GrTextureCreateTarget({TARGET_SIZE, TARGET_SIZE}, true);
    GrDeviceMarkTexturesUsed(nullptr, 1, &module.target);
    HGrMaterial material = GrMaterialCreate(1, &module.target, &GR_TEXOP_LOAD, nullptr, nullptr, nullptr,
                                            GR_MATERIAL_DISABLE_CULLING, GR_SORT_DEFAULT);
    // With identity transforms w follows z: a square as wide as it is deep covers the whole target,
    // and at the haze's start it is not hazed.
    module.quad = GrBuildQuadModel({-HALF_TEXEL, -HALF_TEXEL, HALF_TEXEL, HALF_TEXEL}, HALF_TEXEL, 1, material);
    HandleClose(material);
    // The quad takes its transform and frustum from the current transforms, so identities are
    // pushed just for that and popped afterwards to give the caller's back.
    const int32_t slots[3] = {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION};
    for (int32_t slot : slots) {
        GrTransformPush(slot);
        GrTransformIdentity(slot);
    }
    GrModelSetTransform(module.quad, 0);
    GrModelSetFrustum(module.quad);
    for (int32_t slot : slots)
        GrTransformPop(slot, 1);
}

void ReleaseTarget() {
    ShadowModule& module = Shadows();
    HandleCloseSafe(module.quad);
    HandleCloseSafe(module.target);
    // Cleared because CreateTarget returns early while a target is set, and Render tests both
    // before it draws.
    module.quad = nullptr;
    module.target = nullptr;
}

// Gives the texture back to its group. The group itself is left for the caller to change, and a
// second call does nothing because the index is already -1.
void FreeIndex(CShadow* shadow) {
    ShadowModule& module = Shadows();
    if (shadow->group < 0 || shadow->index < 0)
        return;
    ASSERT_MSG(uint32_t(shadow->group) < module.freeIndices.Count(), "group < m_freeIndices.Count()");
    module.freeIndices[uint32_t(shadow->group)].Add(shadow->index);
    shadow->index = -1;
}

// Takes a free texture of the group, or -1 for the blob group. The caller must know that one is
// free: either it checked the reservations or it has just freed the indices of all shadows that
// move.
int32_t PopIndex(int32_t group) {
    ShadowModule& module = Shadows();
    if (group < 0)
        return -1;
    ASSERT_MSG(uint32_t(group) < module.freeIndices.Count(), "group < m_freeIndices.Count()");
    TArray<int32_t>& free = module.freeIndices[uint32_t(group)];
    ASSERT_MSG(free.Count(), "m_freeIndices[group].Count()");
    int32_t index = free.Pop();
    ASSERT_MSG(uint32_t(index) < module.textures.Count(), "index < m_texture.Count()");
    return index;
}

void ShowTexture(CShadow* shadow) {
    if (!shadow->overlay)
        return;
    ShadowModule& module = Shadows();
    MapOverlaySetLayerTexture(shadow->overlay, 0,
                              shadow->index >= 0 ? module.textures[uint32_t(shadow->index)] : module.blob);
}

// Sizes the blob to three quarters of the scaled model radius: radius 40 at scale 1.5 gives 45,
// and anything above 150 is cut to 150. An existing overlay is only resized; its texture is the
// business of ShowTexture.
void BuildBlob(CShadow* shadow, HModel model) {
    float radius = 0, top = 0, bottom = 0;
    if (model)
        ModelGetBoundingCylinder(model, 1, &radius, &top, &bottom);
    float scale = model ? ModelGetScale(model) : 1.0f;
    float r = std::min(radius * scale * BLOB_SCALE, BLOB_MAX_RADIUS);
    if (shadow->overlay) {
        MapOverlaySetSize(shadow->overlay, r);
        return;
    }
    HGrTexture blob = Shadows().blob;
    shadow->overlay = MapOverlayCreate(r, 1, &blob, &SHADOW_LAYER_FLAGS);
}

// Measures the frame's render models about the shadow's position; a change lays the overlay's
// rectangle anew, stretched away from the sun by the height.
void UpdateExtents(CShadow* shadow) {
    ShadowModule& module = Shadows();
    // Both ends of the range start at the shadow's own z, so a frame without render models
    // measures a height of 0. Up is towards smaller z here, hence position.z - range[0] below.
    float radius = 0, range[2] = {shadow->position.z, shadow->position.z};
    if (module.renderModels.Count()) {
        const float centre[2] = {shadow->position.x, shadow->position.y};
        GrModelsGetCylinder(module.renderModels.Count(), module.renderModels.Ptr(), centre, &radius, range);
    }
    bool restart = shadow->reset;
    shadow->reset = false;
    if (!shadow->extents.Take(radius, shadow->position.z - range[0], restart))
        return;
    float w = shadow->extents.radius;
    // A point at height h throws its shadow h times the cotangent of the elevation along x. With
    // radius 30, height 80 and the sun at 45 degrees the rectangle runs from -30 to 110 in x and
    // from -30 to 30 in y.
    MapRect rect = {-w, -w, w + shadow->extents.height * module.cotE, w};
    if (shadow->overlay) {
        // Without an overlay, one is made only for a rectangle with some area; a model that
        // measures nothing gets its overlay on a later frame.
        MapOverlaySetRect(shadow->overlay, rect);
    } else if (rect.x1 > rect.x0 && rect.y1 > rect.y0 && shadow->index >= 0) {
        HGrTexture texture = module.textures[uint32_t(shadow->index)];
        shadow->overlay = MapOverlayCreateRect(rect, 1, &texture, &SHADOW_LAYER_FLAGS);
    }
}

// The overlay colour of `alpha`: the map's shadow colour darkened as far as its light allows.
uint32_t ShadowColor(float alpha) {
    uint32_t env[5];
    MapGetEnvColors(MAP_ENV_COLORS_CURRENT, env);
    float bias = AsFloat(env[1]);
    // The weights add up to 1. White light in env[2] with a factor of 0.5 in env[3] gives 127.5,
    // so with no bias the darkness is 0.5.
    float luminance = (0.71516f * float(ByteOf(env[2], 1)) + 0.212671f * float(ByteOf(env[2], 2)) +
                       0.072169f * float(ByteOf(env[2], 0))) *
                      AsFloat(env[3]);
    float darkness = std::min(1.0f - luminance / 255.0f + bias, DARKNESS_MAX);
    uint32_t color = 0xFF000000;
    for (uint32_t i = 0; i < 3; ++i) {
        // A map colour byte of 200 at darkness 0.5 gives 155 at full alpha. Fading scales the
        // channels towards 0 while the top byte stays 0xFF. Light above 255 makes the darkness
        // negative, and the clamp below then holds the channel at 255.
        float channel = std::round(alpha * (255.0f - darkness * float(ByteOf(env[0], i))));
        color |= uint32_t(std::clamp(channel, 0.0f, 255.0f)) << (8 * i);
    }
    return color;
}

// The shadow's alpha after `seconds` at camera `distance`.
float Fade(CShadow* shadow, float seconds, float distance) {
    float far = AvShadowFarDistance();
    // At distance 2000 this is (2500 - 2000) / 1500, a third, with the highest detail, and
    // negative otherwise; the clamp further down turns that into 0.
    float distanceAlpha = distance > FADE_NEAR ? (far - distance) / (far - FADE_NEAR) : 1.0f;
    if (shadow->fadeRate != 0) {
        shadow->fade = std::clamp(shadow->fade - shadow->fadeRate * seconds, 0.0f, 1.0f);
        // Reaching either end stops the fade, and the stopped rate is what ends inTransition
        // below. At the transition rate of 4, frames of 0.1 seconds take the fade from 1 to 0.6,
        // 0.2 and 0, and the third frame lets AvShadowFinishTransitions go ahead.
        if (shadow->fade == 0 || shadow->fade == 1)
            shadow->fadeRate = 0;
    }
    float alpha = std::clamp(std::min(distanceAlpha, shadow->fade), 0.0f, 1.0f);
    if (shadow->inTransition && shadow->fadeRate == 0)
        shadow->inTransition = false;
    if (shadow->overlay)
        MapOverlaySetColor(shadow->overlay, ShadowColor(alpha));
    return alpha;
}

// Draws the model from the sun into the shared target and copies it into the overlay's texture.
void Render(CShadow* shadow, HModel model, uint32_t plane, float seconds) {
    ShadowModule& module = Shadows();
    const Vec3& p = shadow->position;
    if (shadow->overlay)
        MapOverlayUpdate(shadow->overlay, {{p.x, p.y}, plane, 0}, {0, 1});
    GrDevicePushHaze(nullptr);
    GrDeviceSetHaze(nullptr, &NO_HAZE, HALF_TEXEL, 1 + HALF_TEXEL);
    module.renderModels.SetCount(0);
    if (model)
        ModelAnimate(model, seconds, &module.renderModels, 0);
    // Has to follow the animation, whose models it measures, and precede the camera setup, which
    // is built from the resulting extents.
    UpdateExtents(shadow);
    if (shadow->overlay && module.target && module.quad) {
        float w = shadow->extents.radius, hh = shadow->extents.height * 0.5f;
        // Half the overlay's length as the sun sees it, so that the picture fits the overlay's
        // rectangle. With radius 30 and height 80 at 45 degrees this is 49.5, and the 140 long
        // rectangle times the sine of 0.707 is 99, twice that.
        float a = w * module.sinE + hh * module.cosE;
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-a, -w, a, w}, SUN_DEPTH);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        // Aims at half the model's height, because the shadow of that point falls on the middle of
        // the overlay's rectangle. The sun stands on the negative x side, which is why the
        // rectangle is stretched towards positive x. The target point lies at half of SUN_DEPTH.
        GrTransformLookAt(GR_TRANSFORM_VIEW,
                          {p.x - SUN_DISTANCE * module.cosE, p.y, p.z - hh - SUN_DISTANCE * module.sinE},
                          {p.x, p.y, p.z - hh}, {0, 1, 0});
        if (module.renderModels.Count())
            GrModelsSetFrustum(module.renderModels.Count(), module.renderModels.Ptr());
        // Targets change only between sub-frames.
        GrDeviceValidate(nullptr);
        GrDeviceSetRenderTarget(nullptr, module.target, true);
        const uint32_t clear = 0;
        GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &clear);
        GrDeviceSetViewport(nullptr, &SHADOW_VIEWPORT);
        GrDeviceDraw(nullptr, module.renderModels.Count(), module.renderModels.Ptr(), 0);
        GrDeviceValidate(nullptr);
        HGrTexture texture = MapOverlayGetLayerTexture(shadow->overlay, 0);
        GrDeviceSetRenderTarget(nullptr, texture, false);
        GrDeviceDraw(nullptr, 1, &module.quad, 0);
        GrDeviceValidate(nullptr);
        HandleCloseSafe(texture);
        // The frame's own drawing goes on over the whole target.
        GrDeviceSetViewport(nullptr, &FULL_VIEWPORT);
    }
    GrDevicePopHaze(nullptr);
}

// Drops the pending changes and shows the shadows at full again. They still hold their old group
// and index, so no texture has to be moved.
void CancelTransitions() {
    ShadowModule& module = Shadows();
    for (CShadow* shadow : module.transitions) {
        shadow->target = -1;
        shadow->inTransition = false;
        shadow->fade = 1;
        shadow->fadeRate = 0;
    }
    module.transitions.SetCount(0);
}

// Nearest `point` first; the focus agent's before all.
void SortShadows(const Vec3& point) {
    TArray<CShadow*>& shadows = Shadows().shadows;
    for (CShadow* shadow : shadows) {
        float dx = shadow->position.x - point.x, dy = shadow->position.y - point.y, dz = shadow->position.z - point.z;
        // The bias keeps another shadow at exactly the same point behind the focus agent's key of
        // 0.
        shadow->sortKey = shadow->first ? 0 : dx * dx + dy * dy + dz * dz + SORT_BIAS;
        // A point that is no number sorts last, keeping the order strict.
        if (!(shadow->sortKey < std::numeric_limits<float>::max()))
            shadow->sortKey = std::numeric_limits<float>::max();
    }
    std::sort(shadows.Ptr(), shadows.Ptr() + shadows.Count(),
              [](const CShadow* a, const CShadow* b) { return a->sortKey < b->sortKey; });
}

// The group the shadow at `rank` of the sorted array belongs to.
int32_t GroupOfRank(uint32_t rank) {
    ShadowModule& module = Shadows();
    for (uint32_t g = 0; g < module.freeIndices.Count(); ++g) {
        if (rank < module.groups[g].capacity)
            return int32_t(g);
        rank -= module.groups[g].capacity;
    }
    return -1;
}

// Does the work of a whole transition in one call, without fades. All moving shadows give up their
// indices in the first loop before any takes one in the second; in a full group PopIndex would
// otherwise find nothing free.
void ReassignAtOnce(const Vec3& point) {
    ShadowModule& module = Shadows();
    CancelTransitions();
    SortShadows(point);
    TArray<CShadow*> moved;
    for (uint32_t rank = 0; rank < module.shadows.Count(); ++rank) {
        CShadow* shadow = module.shadows[rank];
        int32_t group = GroupOfRank(rank);
        if (group == shadow->group)
            continue;
        FreeIndex(shadow);
        // Only a change to or from the blob alters the overlay's shape, so a move between two
        // groups keeps its extents.
        if (shadow->group < 0 || group < 0)
            shadow->reset = true;
        shadow->group = group;
        moved.Add(shadow);
    }
    for (CShadow* shadow : moved) {
        shadow->index = PopIndex(shadow->group);
        ShowTexture(shadow);
    }
}

// Relies on AvShadowUpdateProximity starting a batch only while the transitions array is empty, so
// a shadow is never listed twice.
void StartTransition(CShadow* shadow, int32_t target) {
    ASSERT_MSG(!shadow->inTransition, "m_inProximityTransition == false");
    shadow->fade = 1;
    shadow->fadeRate = TRANSITION_RATE;
    shadow->target = target;
    shadow->inTransition = true;
    Shadows().transitions.Add(shadow);
}

void RemoveFrom(TArray<CShadow*>* array, const CShadow* shadow) {
    for (uint32_t i = 0; i < array->Count(); ++i) {
        if ((*array)[i] == shadow) {
            array->DeleteUnordered(i);
            return;
        }
    }
}

// Takes the shadow out of both arrays, which hold plain pointers, and returns its texture to the
// group. Removal may disturb the sorted order, but the ranking sorts again before it uses it.
CShadow::~CShadow() {
    HandleCloseSafe(overlay);
    FreeIndex(this);
    RemoveFrom(&Shadows().shadows, this);
    RemoveFrom(&Shadows().transitions, this);
}

}  // namespace

void AvShadowStartup() {
    ShadowModule& module = Shadows();
    // Without a map the words stay 0, and the sun then stands at its lowest elevation. Since that
    // is 40 degrees, the sine is at least 0.64 and the division for the cotangent holds.
    uint32_t env[5] = {};
    if (MapIsCreated())
        MapGetEnvColors(MAP_ENV_COLORS_BASE, env);
    float e = AvShadowSunElevation(AsFloat(env[4]));
    module.sinE = std::sin(e);
    module.cosE = std::cos(e);
    module.cotE = module.cosE / module.sinE;
    wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
    FileMakeIdName(BLOB_TEXTURE_FILE, name);
    module.blob = GrTextureCreateFromFile(name, BLOB_TEXTURE_FLAGS);
    if (module.mode > 1)
        CreateTarget();
    module.groups = GroupsOf(module.mode);
    BuildGroups();
    module.ready = true;
}

// Shadows with a group texture must be closed before this: their destructor calls FreeIndex, which
// asserts that the group still exists. The mode is kept for the next startup.
void AvShadowShutdown() {
    ShadowModule& module = Shadows();
    CancelTransitions();
    ReleaseGroups();
    HandleCloseSafe(module.blob);
    module.blob = nullptr;
    ReleaseTarget();
    module.renderModels.SetCount(0);
    module.ready = false;
}

HShadow AvShadowCreate(HModel model, const Vec3& position, bool first) {
    ShadowModule& module = Shadows();
    CShadow* shadow = MemNewObject<CShadow>(__FILE__, __LINE__);
    shadow->position = position;
    shadow->first = first;
    float a = 0, top = 0, bottom = 0;
    float s = model ? ModelGetScale(model) : 1.0f;
    if (model)
        ModelGetBoundingCylinder(model, 0, &a, &top, &bottom);
    // Radius and height are compared after scaling: a radius of 100 at scale 1.5 reaches 150 and
    // leaves the shadow a blob for good.
    shadow->managed = !(a * s >= LARGE_RADIUS || (top - bottom) * s >= LARGE_HEIGHT);
    if (shadow->managed) {
        for (uint32_t g = 0; g < module.freeIndices.Count(); ++g) {
            if (module.freeIndices[g].Count() > module.reservations[g]) {
                shadow->group = int32_t(g);
                shadow->index = PopIndex(shadow->group);
                break;
            }
        }
    }
    if (shadow->group < 0) {
        BuildBlob(shadow, model);
    } else {
        module.renderModels.SetCount(0);
        // Animated by 0 seconds, just to have models to measure, so the overlay can exist before
        // the first update.
        if (model)
            ModelAnimate(model, 0, &module.renderModels, 0);
        UpdateExtents(shadow);
    }
    if (shadow->managed)
        module.shadows.Add(shadow);
    HShadow handle = HandleCreate(shadow, "HShadow", 0, nullptr, nullptr);
    // The focus agent's shadow does not wait for a fade: it takes rank 0 now, and whichever shadow
    // drops out of the group turns into a blob at once.
    if (first && shadow->managed)
        ReassignAtOnce(position);
    return handle;
}

bool AvShadowUpdate(HShadow shadow, HModel model, const Vec3& position, uint32_t plane, float seconds, float rate,
                    float distance) {
    CShadow* object = ShadowOf(shadow);
    object->position = position;
    object->alpha = Fade(object, seconds, distance);
    // Fade has already given the overlay its colour for alpha 0. Leaving here saves the drawing,
    // and false tells the caller to advance the model itself; a pending reset waits for a visible
    // frame.
    if (object->alpha == 0)
        return false;
    if (object->index >= 0) {
        Render(object, model, plane, seconds * rate);
        return true;
    }
    if (object->reset) {
        BuildBlob(object, model);
        object->reset = false;
    }
    if (object->overlay)
        MapOverlayUpdate(object->overlay, {{position.x, position.y}, plane, 0}, {0, 1});
    return false;
}

void AvShadowSetFade(HShadow shadow, float seconds) {
    CShadow* object = ShadowOf(shadow);
    object->fade = 1;
    object->fadeRate = seconds > 0 ? 1.0f / seconds : 0;
}

float AvShadowSunElevation(float angle) {
    return angle > SUN_LOWEST ? std::min(angle, SUN_HIGHEST) : SUN_LOWEST;
}

float AvShadowFarDistance() {
    return PrefGetEnum(PREF_DETAIL) == DETAIL_HIGHEST ? FADE_FAR_DETAILED : FADE_FAR;
}

void AvShadowSetMode(uint32_t mode) {
    ShadowModule& module = Shadows();
    if (mode >= AV_SHADOW_MODES) {
        LogMsg(2, "AvShadowSetMode: shadow mode %u out of range; the mode stays", mode);
        return;
    }
    // Before startup only the mode and its groups are recorded, and AvShadowStartup builds from
    // them. Modes 0 and 1 have equal groups, so switching between them keeps the pool as it is.
    if (mode == module.mode)
        return;
    module.mode = mode;
    if (mode <= 1)
        ReleaseTarget();
    else if (module.ready)
        CreateTarget();
    TArray<GroupDesc> groups = GroupsOf(mode);
    if (!DeviceRendersToTexture() || SameGroups(groups, module.groups))
        return;
    module.groups = groups;
    if (!module.ready)
        return;
    // Every shadow goes back to the blob before the groups are released, while FreeIndex can still
    // find the group and before the textures on the overlays are closed. The next proximity update
    // hands out the new textures through fades.
    for (CShadow* shadow : module.shadows) {
        if (shadow->group < 0)
            continue;
        FreeIndex(shadow);
        shadow->group = -1;
        shadow->index = -1;
        shadow->reset = true;
        ShowTexture(shadow);
    }
    CancelTransitions();
    ReleaseGroups();
    BuildGroups();
}

uint32_t AvShadowGetMode() {
    return Shadows().mode;
}

// Gives the best ranks to the groups and the rest to the blob, and only marks the changes. With 9
// textures and 12 shadows, ranks 0 to 8 belong to group 0 and the last three fade to the blob if
// they hold a texture. Nothing is ranked while a batch is still under way; without a view for the
// focus, distances count from the origin.
void AvShadowUpdateProximity(AgentId focus) {
    ShadowModule& module = Shadows();
    CAgentView* view = focus ? ManagerFindAgent(focus) : nullptr;
    Vec3 point = view ? view->m_position : Vec3{0, 0, 0};
    if (!module.shadows.Count() || module.transitions.Count())
        return;
    SortShadows(point);
    uint32_t rank = 0;
    for (uint32_t g = 0; g < module.freeIndices.Count(); ++g) {
        module.reservations[g] = 0;
        for (uint32_t i = 0; i < module.groups[g].capacity && rank < module.shadows.Count(); ++i, ++rank) {
            CShadow* shadow = module.shadows[rank];
            if (shadow->group != int32_t(g)) {
                ++module.reservations[g];
                StartTransition(shadow, int32_t(g));
            }
        }
    }
    for (; rank < module.shadows.Count(); ++rank) {
        if (module.shadows[rank]->group != -1)
            StartTransition(module.shadows[rank], -1);
    }
}

void AvShadowFinishTransitions() {
    ShadowModule& module = Shadows();
    // A batch starts together at one rate, so its first shadow stands for all.
    if (!module.transitions.Count() || module.transitions[0]->inTransition)
        return;
    // Two passes again: leaving shadows must return their textures before arriving ones take them.
    for (CShadow* shadow : module.transitions) {
        FreeIndex(shadow);
        shadow->reset = true;
    }
    for (CShadow* shadow : module.transitions) {
        shadow->index = PopIndex(shadow->target);
        shadow->group = shadow->target;
        shadow->target = -1;
        // The swap happens at fade 0, where the change of texture is not seen; the negative rate
        // then makes Fade raise it to 1.
        shadow->fade = 0;
        shadow->fadeRate = -TRANSITION_RATE;
        shadow->inTransition = false;
        ShowTexture(shadow);
    }
    module.transitions.SetCount(0);
}

float AvShadowTestAlpha(HShadow shadow) {
    return ShadowOf(shadow)->alpha;
}

int32_t AvShadowTestGroup(HShadow shadow) {
    return ShadowOf(shadow)->group;
}

int32_t AvShadowTestIndex(HShadow shadow) {
    return ShadowOf(shadow)->index;
}

bool AvShadowTestInTransition(HShadow shadow) {
    return ShadowOf(shadow)->inTransition;
}

float AvShadowTestSunSine() {
    return Shadows().sinE;
}
