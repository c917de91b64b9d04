// The bone pass: skeleton tracks at the play state's times onto transform slot 2, stored as the
// transforms of the render model's parts, the action points and the lights; and the texture
// animations onto slot 3.
#include <algorithm>
#include <cstring>

#include "base/rtl/log.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmatrixcols.h"
#include "engine/gr/grtransform.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlattach.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlseq.h"

namespace {

const uint32_t BONE_POP_MASK = 0xFF;
const uint32_t BONE_PLACES_LIGHT = 0x4000000;
const uint32_t BONE_NO_PART = 0x10000000;
const uint32_t BONE_BILLBOARD = 0x40000000;
const uint32_t BONE_UPRIGHT = 0x80000000;
const uint32_t TEX_FREE_RUNNING = 0x8000000;
const uint32_t TEX_FLIP = 0x20000000;
// Levels of nesting the bone pass keeps open; a file nesting deeper has its bones leave one level
// each beyond it.
const uint32_t MAX_BONE_DEPTH = 24;
// Bone matrices gathered before they are stored on the render models in one call.
const uint32_t STORED_RUN = 64;

// A key track: `count` times, then `count` values of WIDTH floats (3, or 4 for rotations).
template <uint32_t WIDTH>
struct Track {
    const uint8_t* times = nullptr;
    uint32_t count = 0;

    // The value at `t` into `out`; false without keys.
    bool Eval(int32_t t, float* out) const {
        if (!count)
            return false;
        const uint8_t* values = times + 4 * size_t(count);
        uint32_t index = 0;
        float fraction = 0.0f;
        IMdlAnimKeyFind(times, count, t, &index, &fraction);
        float a[WIDTH], b[WIDTH];
        std::memcpy(a, values + sizeof(a) * index, sizeof(a));
        if (count < 2) {
            std::memcpy(out, a, sizeof(a));
            return true;
        }
        std::memcpy(b, values + sizeof(b) * (index + 1), sizeof(b));
        if constexpr (WIDTH == 4)
            IMdlAnimQuatBlend(a, b, fraction, out);
        else
            IMdlAnimLerp3(a, b, fraction, out);
        return true;
    }
};

// The position, rotation and scale tracks of a geo-anim key block.
struct BoneTracks {
    Track<3> pos, scale;
    Track<4> rot;
    explicit BoneTracks(const uint8_t* keys) {
        uint16_t counts[3];
        std::memcpy(counts, keys, sizeof(counts));
        const uint8_t* at = keys + 6;
        pos = {at, counts[0]};
        at += 16 * size_t(counts[0]);
        rot = {at, counts[1]};
        at += 20 * size_t(counts[1]);
        scale = {at, counts[2]};
    }
};

struct BoneSample {
    float pos[3] = {0, 0, 0};
    float rot[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    bool hasRot = false;
    bool hasScale = false;
};

BoneSample Sample(const MdlGeoAnim& anim, int32_t t) {
    BoneTracks tracks(anim.keys);
    BoneSample sample;
    tracks.pos.Eval(t, sample.pos);
    sample.hasRot = tracks.rot.Eval(t, sample.rot);
    sample.hasScale = tracks.scale.Eval(t, sample.scale);
    return sample;
}

// A bone's matrix in column form and its GrMatrix flags.
struct BoneMatrix {
    GrMatrixCols cols;
    uint32_t flags;
};

void ApplyBillboard(BoneMatrix* matrix, uint32_t boneFlags) {
    if (!(boneFlags & (BONE_BILLBOARD | BONE_UPRIGHT)))
        return;
    GrMatrix rows;
    GrMatrixColsStore(matrix->cols, matrix->flags, &rows);
    GrMatrixStrip(&rows, GR_STRIP_ROTATION);
    const float(*view)[4] = MdlViewBillboard((boneFlags & BONE_UPRIGHT) != 0);
    const GrAxis axes[3] = {{view[0][0], view[0][1], view[0][2], view[0][3]},
                            {view[1][0], view[1][1], view[1][2], view[1][3]},
                            {view[2][0], view[2][1], view[2][2], view[2][3]}};
    matrix->cols = GrMatrixColsFrom(rows);
    GrMatrixColsPostMultiply(&matrix->cols, axes);
    matrix->flags = rows.flags | GR_MATRIX_ROTATE;
}

// Multiplies a bone's local transform onto `matrix`: the rotation rows with their offsets, or the
// offsets alone for a bone without rotation; then the billboard, then the scale when it has one.
void ApplyLocal(BoneMatrix* matrix, uint32_t boneFlags, const GrAxis rows[3], bool rotates, const GrVec3* scale) {
    if (rotates) {
        GrMatrixColsPostMultiply(&matrix->cols, rows);
        matrix->flags |= GR_MATRIX_ROTATE;
    } else {
        GrMatrixColsPostTranslate(&matrix->cols, {rows[0].offset, rows[1].offset, rows[2].offset});
    }
    ApplyBillboard(matrix, boneFlags);
    if (scale && scale->x > 0 && scale->y > 0 && scale->z > 0) {
        const GrAxis factors[3] = {{scale->x, 0, 0, 0}, {0, scale->y, 0, 0}, {0, 0, scale->z, 0}};
        GrMatrixColsPostMultiply(&matrix->cols, factors);
        matrix->flags |= GrMatrixScaleFlags(*scale);
    }
}

// Multiplies one sample onto `matrix`, its rotation as the track gives it.
void ApplyOne(BoneMatrix* matrix, const MdlGeoAnim& anim, const BoneSample& a) {
    const float p[3] = {anim.rest[0] + a.pos[0], anim.rest[1] + a.pos[1], anim.rest[2] + a.pos[2]};
    GrAxis rows[3] = {{0, 0, 0, p[0]}, {0, 0, 0, p[1]}, {0, 0, 0, p[2]}};
    if (a.hasRot)
        IMdlAnimQuatToAxes(a.rot, p, rows);
    const GrVec3 s = {a.scale[0], a.scale[1], a.scale[2]};
    ApplyLocal(matrix, anim.flags, rows, a.hasRot, a.hasScale ? &s : nullptr);
}

// Multiplies the blend of two samples (weight w of the second) onto `matrix`.
void ApplyBlend(BoneMatrix* matrix, const MdlGeoAnim& anim, const BoneSample& a, const BoneSample& b, float w) {
    float p[3];
    for (int c = 0; c < 3; ++c)
        p[c] = anim.rest[c] + (1.0f - w) * a.pos[c] + w * b.pos[c];
    GrAxis rows[3] = {{0, 0, 0, p[0]}, {0, 0, 0, p[1]}, {0, 0, 0, p[2]}};
    bool rotates = a.hasRot || b.hasRot;
    if (rotates) {
        float q[4];
        IMdlAnimQuatBlend(a.rot, b.rot, w, q);
        IMdlAnimQuatToAxes(q, p, rows);
    }
    GrVec3 s = {(1.0f - w) * a.scale[0] + w * b.scale[0], (1.0f - w) * a.scale[1] + w * b.scale[1],
                (1.0f - w) * a.scale[2] + w * b.scale[2]};
    ApplyLocal(matrix, anim.flags, rows, rotates, a.hasScale || b.hasScale ? &s : nullptr);
}

const MdlGeoAnim* AnimOf(const CMdlSkel* skel, uint32_t bone) {
    return skel && bone < skel->m_geoAnimCount ? &skel->m_geoAnims[bone] : nullptr;
}

void StoreLight(CMdlInstance* instance, uint32_t* lightIndex) {
    const CMdlGeom* geom = instance->m_geom;
    if (!instance->m_lights || *lightIndex >= geom->m_lightCount)
        return;
    const uint8_t* record = geom->m_lights + size_t(MDL_LIGHT_BYTES) * *lightIndex;
    HGrLight light = instance->m_lights[(*lightIndex)++];
    if (!light)
        return;
    // A directional light shines along the bone's forward axis; every other type was made an omni
    // light, which sits at the bone's origin.
    if (record[0] == MDL_LIGHT_TYPE_DIRECTIONAL)
        GrLightSetDirection(light, {0, 1, 0}, 1);
    else
        GrLightSetPosition(light, {0, 0, 0}, 1);
}

// The running indices of the emitters and streak emitters the action points hand transforms to.
struct EmitterCursor {
    uint32_t emitter = 0;
    uint32_t streak = 0;
};

void StoreActionPoints(CMdlInstance* instance, uint32_t count, uint32_t* pointIndex, EmitterCursor* cursor) {
    const CMdlSkel* skel = instance->m_skel;
    for (uint32_t n = 0; n < count && *pointIndex < skel->m_actionPointCount; ++n, ++*pointIndex) {
        const uint8_t* record = skel->m_actionPoints + size_t(MDL_ACTION_POINT_BYTES) * *pointIndex;
        GrVec3 local;
        std::memcpy(&local, record + 4, sizeof(local));
        MdlActionPointState& state = instance->m_actionPoints->states[*pointIndex];
        if (TArray<CMdlInstance*>* children = state.children) {
            for (CMdlInstance* child : *children) {
                GrVec3 at = local;
                GrTransformPoints(GR_TRANSFORM_WORLD, 0, 1, &at);
                if (child->m_state & MDL_STATE_WORLD_ATTACHED) {
                    GrVec3 axes[2] = {{0, 1, 0}, {0, 0, -1}};
                    GrTransformVectors(GR_TRANSFORM_WORLD, 0, 2, axes);
                    std::memcpy(child->m_position, &at, sizeof(at));
                    std::memcpy(child->m_forward, &axes[0], sizeof(axes[0]));
                    std::memcpy(child->m_up, &axes[1], sizeof(axes[1]));
                    child->m_state |= MDL_STATE_DIRTY | MDL_STATE_ORIENTED;
                    IMdlImpostorMove(child->m_impostorId, child->m_position, child->m_forward, child->m_up);
                } else {
                    GrTransformPush(GR_TRANSFORM_WORLD);
                    GrTransformTranslate(GR_TRANSFORM_WORLD, local);
                    if (child->m_grModel)
                        GrModelSetTransform(child->m_grModel, 0);
                    GrTransformPop(GR_TRANSFORM_WORLD, 1);
                    std::memcpy(child->m_position, &local, sizeof(local));
                }
            }
        }
        GrVec3 world = local;
        GrTransformPoints(GR_TRANSFORM_WORLD, 0, 1, &world);
        std::memcpy(state.position, &world, sizeof(world));
        GrVec3 forward = {0, 1, 0};
        GrTransformVectors(GR_TRANSFORM_WORLD, 0, 1, &forward);
        std::memcpy(state.forward, &forward, sizeof(forward));
        state.key = MdlActionPointKey(skel, *pointIndex);
        IMdlAnimPointEmitters(instance, *pointIndex, local, &cursor->emitter, &cursor->streak);
    }
}

void TextureAnimations(CMdlInstance* instance, float weight) {
    const CMdlSkel* skel = instance->m_skel;
    for (uint32_t i = 0; i < skel->m_texAnimCount; ++i) {
        const MdlTexAnim& anim = skel->m_texAnims[i];
        float offset[3];
        std::memcpy(offset, anim.words, sizeof(offset));
        uint32_t flags = anim.words[3];
        uint16_t counts[2];
        std::memcpy(counts, anim.keys, sizeof(counts));
        const uint8_t* at = anim.keys + 4;
        Track<3> pos = {at, counts[0]};
        Track<3> scale = {at + 16 * size_t(counts[0]), counts[1]};
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        int32_t t1 = instance->m_primary.time;
        bool freeRunning = (flags & TEX_FREE_RUNNING) != 0;
        if (freeRunning) {
            int32_t lastPos = 0, lastScale = 0;
            if (pos.count)
                std::memcpy(&lastPos, pos.times + 4 * size_t(pos.count - 1), 4);
            if (scale.count)
                std::memcpy(&lastScale, scale.times + 4 * size_t(scale.count - 1), 4);
            int32_t period = std::max(lastPos, lastScale);
            t1 = period > 0 ? int32_t(uint32_t(MdlClock()) % uint32_t(period)) : 0;
        }
        float p[3] = {0, 0, 0}, s[3] = {1, 1, 1};
        bool hasPos = pos.Eval(t1, p), hasScale = scale.Eval(t1, s);
        if (weight != 0.0f && !freeRunning) {
            float p2[3] = {0, 0, 0}, s2[3] = {1, 1, 1};
            pos.Eval(instance->m_secondary.time, p2);
            scale.Eval(instance->m_secondary.time, s2);
            for (int c = 0; c < 3; ++c) {
                p[c] = (1.0f - weight) * p[c] + weight * p2[c];
                s[c] = (1.0f - weight) * s[c] + weight * s2[c];
            }
        }
        GrVec3 move = {offset[0], offset[1], offset[2]};
        if (hasPos)
            move = {offset[0] + p[0], offset[1] + p[1], offset[2] + p[2]};
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, move);
        if (hasScale)
            GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, {s[0], s[1], s[2]});
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, {-0.5f, -0.5f, 0});
        if (flags & TEX_FLIP) {
            GrTransformTranslate(GR_TRANSFORM_TEXTURE0, {0.5f, 0.5f, 0});
            GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, {0.5f, -0.5f, 1.0f});
        }
        GrModelSetTexTransform0(instance->m_grModel, i);
    }
}

// The bones' matrices on their way to the render models' parts, stored a run at a time.
class PartWriter {
public:
    explicit PartWriter(CMdlInstance* instance) : m_instance(instance) {}

    void Add(const GrMatrixCols& matrix, uint32_t flags) {
        GrMatrixColsStore(matrix, flags, &m_run[m_count]);
        if (++m_count == STORED_RUN)
            Flush();
    }

    // Stores what was added; the emitters of an action point read part transforms back.
    void Flush() {
        if (!m_count)
            return;
        GrModelSetTransforms(m_instance->m_grModel, m_first, m_count, m_run);
        if ((m_instance->m_state & 0x400) && m_instance->m_grEffectModel)
            GrModelSetTransforms(m_instance->m_grEffectModel, m_first, m_count, m_run);
        m_first += m_count;
        m_count = 0;
    }

private:
    CMdlInstance* m_instance;
    GrMatrix m_run[STORED_RUN];
    uint32_t m_first = 0;
    uint32_t m_count = 0;
};

}  // namespace

void IMdlAnimBones(CMdlInstance* instance, float weight) {
    const CMdlSkel* own = instance->m_skel;
    const CMdlSkel* skel1 = MdlSeqSkeleton(instance, instance->m_primary.seq);
    const CMdlSkel* skel2 = weight != 0.0f ? MdlSeqSkeleton(instance, instance->m_secondary.seq) : skel1;
    if (!skel1 || !skel2)
        return;
    // Bones compose in registers on a stack of their own: level k holds the matrix current when
    // nesting level k opened, level depth + 1 the current one. Slot 2 takes a bone's matrix only
    // for the lights and action points that read it there.
    GrMatrixCols levels[MAX_BONE_DEPTH + 2];
    uint32_t levelFlags[MAX_BONE_DEPTH + 2];
    const GrMatrix& placement = *GrTransformGetCurrent(GR_TRANSFORM_WORLD);
    levels[1] = GrMatrixColsFrom(placement);
    levelFlags[1] = placement.flags;
    GrTransformPush(GR_TRANSFORM_WORLD);
    PartWriter parts(instance);
    uint32_t depth = 0, lightIndex = 0, pointIndex = 0;
    EmitterCursor cursor;
    for (uint32_t bone = 0; bone < own->m_geoAnimCount; ++bone) {
        const MdlGeoAnim* anim1 = AnimOf(skel1, bone);
        const MdlGeoAnim* anim2 = AnimOf(skel2, bone);
        // Stack levels come from the file: never leave more than this pass opened, nor open too many.
        uint32_t leave = std::min(own->m_geoAnims[bone].flags & BONE_POP_MASK, depth);
        if (depth >= MAX_BONE_DEPTH)
            leave = std::max(leave, 1u);
        depth = depth + 1 - leave;
        BoneMatrix matrix = {levels[depth], levelFlags[depth]};
        if (anim1 && anim2) {
            BoneSample primary = Sample(*anim1, instance->m_primary.time);
            bool deformed = false;
            for (const ModelDeformerSlot& slot : instance->m_deformers) {
                if (slot.bone != bone)
                    continue;
                const MdlGeoAnim* deformerAnim = AnimOf(MdlSeqSkeleton(instance, slot.slot.seq), bone);
                if (!deformerAnim)
                    continue;
                ApplyBlend(&matrix, *anim1, primary, Sample(*deformerAnim, slot.slot.time), slot.weight);
                deformed = true;
            }
            if (!deformed) {
                if (weight == 0.0f)
                    ApplyOne(&matrix, *anim1, primary);
                else
                    ApplyBlend(&matrix, *anim1, primary, Sample(*anim2, instance->m_secondary.time), weight);
            }
        }
        uint32_t flags = own->m_geoAnims[bone].flags;
        uint32_t points = (flags >> 8) & 0x1F;
        if ((flags & BONE_PLACES_LIGHT) || (points && instance->m_actionPoints)) {
            GrMatrix current;
            GrMatrixColsStore(matrix.cols, matrix.flags, &current);
            GrTransformLoad(GR_TRANSFORM_WORLD, &current);
            if (flags & BONE_PLACES_LIGHT)
                StoreLight(instance, &lightIndex);
            if (points && instance->m_actionPoints) {
                parts.Flush();
                StoreActionPoints(instance, points, &pointIndex, &cursor);
            }
        }
        const float* rest = own->m_geoAnims[bone].rest;
        GrMatrixColsPostTranslate(&matrix.cols, {-rest[0], -rest[1], -rest[2]});
        levels[depth + 1] = matrix.cols;
        levelFlags[depth + 1] = matrix.flags;
        // Bones' parts count from 0, over the placement stored there: the root-attached slot is the
        // one after the last part a mesh names.
        if (!(flags & BONE_NO_PART))
            parts.Add(matrix.cols, matrix.flags);
    }
    parts.Flush();
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    TextureAnimations(instance, weight);
}
