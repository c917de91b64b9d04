// The queries of an instance's skeleton data and the setters of alpha and render group.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlmtl.h"

namespace {

// Byte offset of the key within a sound record; the word at offset 0 is the index of the sound
// path.
const uint32_t SOUND_RECORD_KEY_OFFSET = 8;
const uint32_t RADIUS_POINT_KEY = 0x64B0B3FA;
const uint32_t RADIUS_KIND = 2;
const uint32_t RADIUS_CYLINDER = 2;

// The records follow the sound effect entries, which take 4 + 18 bytes each. With 3 entries they
// start at byte 66, which is no multiple of four, so the word is copied out with memcpy instead of
// being read through a pointer.
uint32_t SoundRecordWord(const CMdlSkel* skel, uint32_t record, uint32_t offset) {
    const uint8_t* records = skel->m_soundEffects + size_t(skel->m_soundEffectCount) * (4 + 18);
    uint32_t value;
    std::memcpy(&value, records + size_t(MDL_SOUND_RECORD_BYTES) * record + offset, sizeof(value));
    return value;
}

}  // namespace

bool ModelIsBuilt(HModel model) {
    CMdlInstance* instance = MdlInstanceGet(model);
    return instance && (instance->m_state & MDL_STATE_BUILT);
}

bool ModelHasTransforms(HModel model) {
    CMdlInstance* instance = MdlInstanceGet(model);
    return instance && (instance->m_state & MDL_STATE_TRANSFORMS);
}

// Leaves the three outputs untouched when the handle gives no instance, so a caller that cannot
// rule this out must set them beforehand.
void ModelGetBoundingCylinder(HModel model, uint32_t index, float* radius, float* top, float* bottom) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT(index < 3);
    if (!instance)
        return;
    *radius = instance->m_skel->m_cylinders[index][0];
    *top = instance->m_skel->m_cylinders[index][1];
    *bottom = instance->m_skel->m_cylinders[index][2];
}

void ModelGetFileName(HModel model, uint32_t maxChars, wchar_t* fileName) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(fileName, "filename");
    if (instance)
        StrCopy(fileName, instance->m_skel->m_fileName, maxChars);
}

uint32_t ModelGetGeometryFlags(HModel model) {
    CMdlInstance* instance = MdlInstanceGet(model);
    return instance ? instance->m_geom->m_classFlags : 0;
}

uint32_t ModelGetSkeletonFlags(HModel model) {
    CMdlInstance* instance = MdlInstanceGet(model);
    return instance ? instance->m_skel->m_classFlags : 0;
}

uint32_t ModelGetSkeletonTypeId(HModel model) {
    CMdlInstance* instance = MdlInstanceGet(model);
    return instance ? instance->m_skel->m_typeId : 0;
}

float ModelGetSkeletonScale(HModel model) {
    CMdlInstance* instance = MdlInstanceGet(model);
    // A scale of zero counts as unset and reads as 1, the same answer as for a handle without an
    // instance.
    if (!instance || instance->m_skel->m_scale == 0.0f)
        return 1.0f;
    return instance->m_skel->m_scale;
}

// Appends to the array without clearing it. The keys come in action point order, and a key shared
// by several points appears once for each.
void ModelGetActionPointKeys(HModel model, TArray<uint32_t>* keys) {
    CMdlInstance* instance = MdlInstanceGet(model);
    if (!instance)
        return;
    for (uint32_t i = 0; i < instance->m_skel->m_actionPointCount; ++i)
        keys->Add(MdlActionPointKey(instance->m_skel, i));
}

// Appends the position, and on request the forward vector, of each action point with this key;
// several may match. Nothing is added before the instance is built or when it has no action point
// states.
void ModelFindActionPoints(HModel model, uint32_t key, TArray<GrVec3>* positions, TArray<GrVec3>* forwards) {
    CMdlInstance* instance = MdlInstanceGet(model);
    if (!instance || !(instance->m_state & MDL_STATE_BUILT) || !instance->m_actionPoints)
        return;
    // Until the transforms exist the points have no placement of their own, so the instance's
    // position and forward stand in for them.
    bool transformed = (instance->m_state & MDL_STATE_TRANSFORMS) != 0;
    for (uint32_t i = 0; i < instance->m_skel->m_actionPointCount; ++i) {
        if (MdlActionPointKey(instance->m_skel, i) != key)
            continue;
        const MdlActionPointState& state = instance->m_actionPoints->states[i];
        const float* position = transformed ? state.position : instance->m_position;
        const float* forward = transformed ? state.forward : instance->m_forward;
        positions->Add({position[0], position[1], position[2]});
        if (forwards)
            forwards->Add({forward[0], forward[1], forward[2]});
    }
}

// Succeeds for one kind only, and only when exactly one action point carries the radius key. An
// instance that is not built yields no points and therefore false. On false neither output has
// been written.
bool ModelGetRadius(HModel model, uint32_t kind, float centre[3], float* radius) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(radius, "radius");
    if (!instance || kind != RADIUS_KIND)
        return false;
    TArray<GrVec3> points;
    ModelFindActionPoints(model, RADIUS_POINT_KEY, &points, nullptr);
    if (points.Count() != 1)
        return false;
    centre[0] = points[0].x;
    centre[1] = points[0].y;
    centre[2] = points[0].z;
    *radius = instance->m_skel->m_cylinders[RADIUS_CYLINDER][0];
    return true;
}

// Either output may be null to skip it. The handles given out are duplicates, so the caller closes
// them; an empty slot gives null.
void ModelGetTexture(HModel model, uint32_t blitTexId, HGrTexture* texture, HGrTexture* defaultTexture) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(blitTexId < MODEL_NUM_TEX_BLITIDS, "blitTexId < MODEL_NUM_TEX_BLITIDS");
    if (!instance)
        return;
    if (texture) {
        HGrTexture own = instance->m_blitTexs[blitTexId];
        *texture = own ? HandleDuplicate(own) : nullptr;
    }
    if (defaultTexture) {
        HGrTexture shared = instance->m_geom->m_defaultBlitTexs[blitTexId];
        *defaultTexture = shared ? HandleDuplicate(shared) : nullptr;
    }
}

void ModelSetImpostorDistance(HModel model, float distance) {
    CMdlInstance* instance = MdlInstanceGet(model);
    if (!instance || !(instance->m_skel->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR) ||
        !(instance->m_state & MDL_STATE_BUILT))
        return;
    // Zero asks for the skeleton's own distance.
    if (distance == 0.0f)
        distance = instance->m_skel->m_impostorDistance;
    // Stored squared but with its sign kept: 10 becomes 100 and -5 becomes -25, where a plain
    // square would lose the sign.
    instance->m_impostorDistance = distance * std::fabs(distance);
    // An infinite distance turns the impostor off and marks the instance dirty. Any other distance
    // turns it on, provided the instance has an impostor id.
    if (distance >= std::numeric_limits<float>::infinity()) {
        instance->m_state &= ~MDL_STATE_IMPOSTOR;
        instance->m_state |= MDL_STATE_DIRTY;
    } else if (instance->m_impostorId) {
        instance->m_state |= MDL_STATE_IMPOSTOR;
    }
}

// Appends the paths of all sound records with this key. The records must be sorted by key for the
// search to work. The strings are the skeleton's own, so the pointers must not outlive it.
void ModelGetSoundFiles(HModel model, uint32_t key, TArray<const wchar_t*>* files) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(files, "files");
    if (!instance)
        return;
    const CMdlSkel* skel = instance->m_skel;
    uint32_t lo = 0, hi = skel->m_soundRecordCount;
    // Finds the first record whose key is not below the wanted one. For keys 3, 5, 5, 9 and key 5,
    // hi falls to 2 and then 1, lo rises to 1, and the loop below adds records 1 and 2 and stops
    // at 9.
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (key <= SoundRecordWord(skel, mid, SOUND_RECORD_KEY_OFFSET))
            hi = mid;
        else
            lo = mid + 1;
    }
    for (; lo < skel->m_soundRecordCount && SoundRecordWord(skel, lo, SOUND_RECORD_KEY_OFFSET) == key; ++lo) {
        uint32_t path = SoundRecordWord(skel, lo, 0);
        // A path index beyond the skeleton's paths is skipped, and the remaining records are still
        // read.
        if (path < skel->m_soundPathCount)
            files->Add(skel->m_soundPaths[path]);
    }
}

// Sets the target alpha when `which` is nonzero, the applied alpha otherwise, and hands the value
// on to children that take their alpha from the parent. An unchanged target ends the call at once,
// children included; an unchanged applied alpha still marks the instance dirty and reaches the
// children.
void MdlSetAlpha(CMdlInstance* instance, uint32_t alpha, uint32_t which) {
    if (!(instance->m_state & MDL_STATE_BUILT))
        return;
    if (which) {
        if (alpha == instance->m_targetAlpha)
            return;
        instance->m_targetAlpha = alpha;
    } else if (alpha != instance->m_appliedAlpha) {
        // Crossing 255 switches between the opaque and the translucent materials.
        bool crossing = alpha == 255 || instance->m_appliedAlpha == 255;
        instance->m_appliedAlpha = alpha;
        if (instance->m_grModel)
            GrModelSetAlpha(instance->m_grModel, uint8_t(alpha));
        // Going from 255 to 200 applies the material table again; going from 200 to 100 only
        // changes the alpha of the graphics model.
        if (crossing)
            MdlApplyMtlTable(instance);
    }
    instance->m_state |= MDL_STATE_DIRTY | MDL_STATE_COLORS_DIRTY;
    MdlForEachChild(instance, [alpha, which](MdlActionPointState*, CMdlInstance* child) {
        if (child->m_state & MDL_STATE_ALPHA_FROM_PARENT)
            MdlSetAlpha(child, alpha, which);
    });
}

// Sets the target alpha only; the applied alpha is left alone. It does for the root what
// MdlSetAlpha does with `which` set to 1.
void ModelSetAlpha(HModel model, uint32_t alpha) {
    CMdlInstance* instance = MdlInstanceGet(model);
    if (!instance || !(instance->m_state & MDL_STATE_BUILT))
        return;
    // Only the low byte counts, so 0x1FF means 255. Masking before the comparison lets such a
    // value match the stored target.
    alpha &= 0xFF;
    if (alpha == instance->m_targetAlpha)
        return;
    instance->m_targetAlpha = alpha;
    instance->m_state |= MDL_STATE_DIRTY | MDL_STATE_COLORS_DIRTY;
    MdlForEachChild(instance, [alpha](MdlActionPointState*, CMdlInstance* child) {
        if (child->m_state & MDL_STATE_ALPHA_FROM_PARENT)
            MdlSetAlpha(child, alpha, 1);
    });
}

// An instance may lack either graphics model, so each is tested on its own.
void ModelSetRenderGroup(HModel model, uint32_t group) {
    CMdlInstance* instance = MdlInstanceGet(model);
    if (!instance)
        return;
    if (instance->m_grModel)
        GrModelSetGroup(instance->m_grModel, group);
    if (instance->m_grEffectModel)
        GrModelSetGroup(instance->m_grEffectModel, group);
}

void ModelEffectAdd(HModel model, uint32_t id) {
    if (CMdlInstance* instance = MdlInstanceGet(model))
        MdlEffectAdd(instance, id);
}

void ModelEffectRemove(HModel model, uint32_t id) {
    if (CMdlInstance* instance = MdlInstanceGet(model))
        MdlEffectRemove(instance, id);
}

void ModelSetTexture(HModel model, uint32_t blitTexId, HGrTexture texture) {
    if (CMdlInstance* instance = MdlInstanceGet(model))
        MdlSetBlitTexture(instance, blitTexId, texture);
}

// Copies the geometry's blit texture into the instance's own one for this slot. Nothing happens
// unless both exist.
void ModelBlitTexture(HModel model, uint32_t blitTexId) {
    ASSERT_MSG(blitTexId < MODEL_NUM_TEX_BLITIDS, "blitTexId < MODEL_NUM_TEX_BLITIDS");
    CMdlInstance* instance = MdlInstanceGet(model);
    if (instance && instance->m_blitTexs[blitTexId] && instance->m_geom->m_blitTexs[blitTexId])
        GrTextureCopy(instance->m_blitTexs[blitTexId], {0, 0}, instance->m_geom->m_blitTexs[blitTexId], 0);
}

void ModelSetMaterialColor(HModel model, uint32_t index, const float color[4]) {
    if (CMdlInstance* instance = MdlInstanceGet(model))
        MdlSetMaterialParam(instance, index, color);
}

void ModelSetDrawMode(HModel model, uint32_t mode) {
    if (CMdlInstance* instance = MdlInstanceGet(model))
        MdlSetDrawMode(instance, mode);
}
