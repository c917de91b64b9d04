// The model instance inside the model subsystem: the object an HModel designates, its state and
// detail bits, its action-point states and the play state of its sequences. The public
// operations are in model.h; the build, sequences, animation and view stack work on this object.
// Models' thread only; only the reference count changes by interlocked operations.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "engine/gr/grcloth.h"
#include "engine/gr/grcloud.h"
#include "engine/gr/grlightning.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grstreak.h"
#include "engine/model/mdlrecord.h"
#include "engine/model/model.h"
#include "sound/sound.h"

// State word bits.
const uint32_t MDL_STATE_COMBINE_FLAG_10 = 0x1;
const uint32_t MDL_STATE_NO_IMPOSTOR = 0x2;
const uint32_t MDL_STATE_NO_AMBIENT_SOUNDS = 0x4;
const uint32_t MDL_STATE_FULL_DETAIL = 0x10;
const uint32_t MDL_STATE_MATERIALS_READY = 0x20;
const uint32_t MDL_STATE_VIEW_BONES = 0x400;
const uint32_t MDL_STATE_NO_MATERIAL_COLOR = 0x1000;
const uint32_t MDL_STATE_ALPHA_FROM_PARENT = 0x2000;
const uint32_t MDL_STATE_FOLLOWS_SEQUENCE = 0x4000;
const uint32_t MDL_STATE_WORLD_ATTACHED = 0x8000;
const uint32_t MDL_STATE_BLENDING = 0x10000;
const uint32_t MDL_STATE_ORIENTED = 0x20000;
const uint32_t MDL_STATE_ANIMATED = 0x40000;
const uint32_t MDL_STATE_FOLLOWER = 0x80000;
const uint32_t MDL_STATE_CLOUDS_FINISHING = 0x100000;
const uint32_t MDL_STATE_ALWAYS_UPDATED = 0x200000;
const uint32_t MDL_STATE_SOUNDS_MOVE = 0x400000;
const uint32_t MDL_STATE_LINKED = 0x800000;
const uint32_t MDL_STATE_BUILT = 0x1000000;
const uint32_t MDL_STATE_TRANSFORMS = 0x2000000;
const uint32_t MDL_STATE_DIRTY = 0x4000000;
const uint32_t MDL_STATE_IMPOSTOR = 0x8000000;
const uint32_t MDL_STATE_CLOUDS_ACTIVE = 0x10000000;
const uint32_t MDL_STATE_COLORS_DIRTY = 0x20000000;
const uint32_t MDL_STATE_COLOR_ANIMATED = 0x40000000;
const uint32_t MDL_STATE_BINARY_MTLS = 0x80000000;
// Bits 26 to 31: the instance needs an update this frame.
const uint32_t MDL_STATE_NEEDS_UPDATE = 0xFC000000;

// Detail word bits.
const uint32_t MDL_DETAIL_LEVELS = 0x7;
const uint32_t MDL_DETAIL_FADE_PENDING = 0x10;
const uint32_t MDL_DETAIL_MATERIALS_READY = 0x20;
const uint32_t MDL_DETAIL_CLOUDS_HIDDEN = 0x40;
const uint32_t MDL_DETAIL_MESHES_HIDDEN = 0x80;

// Sequence flags of a play slot.
const uint32_t MDL_SEQ_AT_END = 0x1;
const uint32_t MDL_SEQ_NO_CROSSFADE = 0x2;
const uint32_t MDL_SEQ_ONCE = 0x4;
const uint32_t MDL_SEQ_HELD = 0x8;
const uint32_t MDL_SEQ_FLAGS_ONLY = 0x10;

// The type byte of a light record that makes a directional light; any other makes an omni light.
const uint8_t MDL_LIGHT_TYPE_DIRECTIONAL = 1;

// Model time units per second.
const float MDL_TIME_PER_SECOND = 100000.0f;
const float MDL_SECONDS_PER_TIME = 0.00001f;
// The crossfade of a replaced pose.
const int32_t MDL_CROSSFADE_TIME = 20000;

const uint32_t MODEL_KEY = HandleKey("mdl ");

struct ModelPlaySlot {
    uint32_t flags;
    int32_t time;
    const MdlSequence* seq;
};

struct ModelDeformerSlot {
    ModelPlaySlot slot;
    uint32_t bone;
    float weight;
};

struct CMdlInstance;

struct MdlActionPointState {
    float position[3];
    float forward[3];
    uint32_t visible;
    uint32_t key;
    TArray<CMdlInstance*>* children;
};

// The action-point states: the count, then the states.
struct MdlActionPoints {
    uint32_t count;
    MdlActionPointState states[1];
};

struct MdlSoundEntry {
    HSound sound;
    float position[3];
};

// A cloud of the geometry: whether visibility switches let it emit, and its graphics object.
struct MdlCloudState {
    uint32_t active;
    HGrCloud cloud;
};

// A streak emitter: its colour track (1-based among the skeleton's value tracks, 0 none) and the
// drift of its two edge points in world space, which the action point pass renews.
struct MdlStreakState {
    uint32_t colorTrack;
    GrVec3 drift[2];
};

struct MdlSoundValue {
    uint32_t key;
    int32_t value;
};

struct CMdlInstance : CHandleObject {
    // Constructs around the two records (acquired here) at `position`.
    CMdlInstance(CMdlSkel* skel, CMdlGeom* geom, uint32_t flags, const float position[3]);
    ~CMdlInstance() override;

    CMdlGeom* m_geom = nullptr;
    CMdlSkel* m_skel = nullptr;
    float m_position[3] = {};
    float m_forward[3] = {0.0f, 1.0f, 0.0f};
    float m_up[3] = {0.0f, 0.0f, -1.0f};
    float m_scale = 1.0f;
    HGrModel m_grModel = nullptr;
    HGrModel m_grEffectModel = nullptr;
    uint32_t m_cloudParts = 0;  // the render model's cloud parts, which follow its mesh parts
    uint32_t m_impostorId = 0;
    float m_impostorDistance = 0.0f;
    int32_t m_blendElapsed = 0;
    float m_blendRatio = 0.0f;
    int32_t m_blendDuration = 0;
    int32_t m_rampIn = 0;
    int32_t m_rampOut = 0;
    int32_t m_fadeInStart = 0;
    uint32_t m_linkedChildCount = 0;
    ModelPlaySlot m_primary = {};
    ModelPlaySlot m_secondary = {};
    HGrLight* m_lights = nullptr;
    MdlCloudState* m_clouds = nullptr;         // one per geometry cloud
    int32_t m_cloudTime = 0;                   // model time the clouds have not been stepped by
    HGrCloth* m_cloths = nullptr;              // one per cloth record
    uint32_t m_clothParts = 0;                 // the cloths made, whose parts follow the clouds'
    HGrLightning* m_lightnings = nullptr;      // one per lightning system
    HGrStreak* m_streaks = nullptr;            // one per streak system
    MdlStreakState* m_streakStates = nullptr;  // one per streak emitter
    MdlMtlTable* m_opaqueMtls = nullptr;  // the normal material table
    MdlMtlTable* m_altMtls = nullptr;     // the table drawn with while the applied alpha is below 255
    MdlActionPoints* m_actionPoints = nullptr;
    TArray<ModelDeformerSlot> m_deformers{12};
    HGrTexture m_blitTexs[MODEL_NUM_TEX_BLITIDS] = {};
    uint8_t m_effectKey[4] = {};
    uint32_t m_drawMode = 0;
    uint32_t m_effectModelType = 0;
    uint32_t m_visibilityBits = 0xFFFFFFFFu;
    uint32_t m_targetAlpha = 255;
    uint32_t m_appliedAlpha = 255;
    uint32_t m_state = 0;
    uint32_t m_detail = 0;
    TArray<MdlSoundEntry> m_playingSounds{16};
    TArray<MdlSoundValue> m_soundValues{32};
    TArray<MdlSoundEntry> m_emitterSounds{16};
    float m_materialParams[4][4] = {};
};

// The instance of `model`; a null or wrong handle is a fatal assertion ("iModel").
CMdlInstance* MdlInstanceGet(HModel model, const char* what = "iModel");

// New action-point states for the instance's skeleton (null when it has none), and their end:
// each child still linked drops the link's reference.
MdlActionPoints* MdlActionPointsCreate(const CMdlSkel* skel);
void MdlActionPointsDestroy(MdlActionPoints* points);

// The key of action point `index` of a skeleton.
uint32_t MdlActionPointKey(const CMdlSkel* skel, uint32_t index);

// Gives the instance's material tables back; the destructor and adding geometry use it.
void MdlInstanceReleaseTables(CMdlInstance* instance);

// Closes the lights, effect objects, ambient and playing sounds the build made; the destructor and adding
// geometry again use it.
void MdlInstanceReleaseEffects(CMdlInstance* instance);

// The instance forms of ModelLink and ModelUnlink.
void MdlLink(CMdlInstance* parent, uint32_t key, CMdlInstance* child, uint32_t options);
void MdlUnlink(CMdlInstance* parent, uint32_t key, CMdlInstance* child);

// Where the arrays of a bloated geoset record lie.
struct MdlGeoView {
    MdlGeoHdr header;
    const uint16_t* indices[3];  // per detail level; equal counts share one array
    const uint8_t* vertices;
    const uint32_t* groups;      // transform count per group
    const uint32_t* transforms;
};
MdlGeoView MdlGeoViewOf(const uint8_t* record);

// Makes the geosets of each mesh's three detail levels once per record; false when one of them
// cannot be made of what the file holds.
bool MdlMakeGeosets(CMdlGeom* geom);

// Builds the instance (the render model, lights and ambient sounds) from its records.
void MdlBuild(CMdlInstance* instance);

// Sets the target (which 1) or applied (which 0) alpha and spreads it to inheriting children.
void MdlSetAlpha(CMdlInstance* instance, uint32_t alpha, uint32_t which);

// Calls `visit` for every child linked at any action point of `parent`.
template <typename Visit>
void MdlForEachChild(CMdlInstance* parent, Visit visit) {
    if (!parent->m_actionPoints)
        return;
    for (uint32_t p = 0; p < parent->m_actionPoints->count; ++p) {
        TArray<CMdlInstance*>* children = parent->m_actionPoints->states[p].children;
        if (!children)
            continue;
        for (uint32_t c = 0; c < children->Count(); ++c)
            visit(&parent->m_actionPoints->states[p], (*children)[c]);
    }
}
