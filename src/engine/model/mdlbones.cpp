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
#include "engine/model/mdlbonesample.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlseq.h"

namespace {

const uint32_t BONE_POP_MASK = 0xFF;
const uint32_t BONE_POINTS = 0x1F00;
const uint32_t BONE_PLACES_LIGHT = 0x4000000;
const uint32_t BONE_NO_PART = 0x10000000;
const uint32_t BONE_BILLBOARD = 0x40000000;
const uint32_t BONE_UPRIGHT = 0x80000000;
const uint32_t TEX_FREE_RUNNING = 0x8000000;
const uint32_t TEX_FLIP = 0x20000000;
// Levels of nesting the bone pass keeps open; a file nesting deeper has its bones leave one level
// each beyond it.
const uint32_t MAX_BONE_DEPTH = 24;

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

// The billboard and the scale of a bone's local transform, which follow its rotation and position.
void ApplyFacingAndScale(BoneMatrix* matrix, uint32_t boneFlags, const GrVec3* scale) {
    ApplyBillboard(matrix, boneFlags);
    if (scale && scale->x > 0 && scale->y > 0 && scale->z > 0) {
        const GrAxis factors[3] = {{scale->x, 0, 0, 0}, {0, scale->y, 0, 0}, {0, 0, scale->z, 0}};
        GrMatrixColsPostMultiply(&matrix->cols, factors);
        matrix->flags |= GrMatrixScaleFlags(*scale);
    }
}

// Moves `cols` back by the rest position of bone record `own`, about which its parts' vertices are
// given. The rest position and the flags after it come in one load and turn negative in one
// instruction; the flags' lane goes unused.
inline void MoveBackFromRest(GrMatrixCols* cols, const MdlGeoAnim& own) {
    const __m128 back = _mm_xor_ps(_mm_loadu_ps(own.rest), _mm_set1_ps(-0.0f));
    GrMatrixColsPostTranslateSplat(cols, _mm_shuffle_ps(back, back, _MM_SHUFFLE(0, 0, 0, 0)),
                                   _mm_shuffle_ps(back, back, _MM_SHUFFLE(1, 1, 1, 1)),
                                   _mm_shuffle_ps(back, back, _MM_SHUFFLE(2, 2, 2, 2)));
}

// `matrix` with the billboard and scale of bone `lane` of the sampled primary tracks, which few
// bones have. Out of line and by value, so that the common path keeps its matrix in registers.
BoneMatrix PrimaryFacingAndScale(BoneMatrix matrix, uint32_t boneFlags, const MdlBoneLanes& lanes, uint32_t lane) {
    const GrVec3 scale = {lanes.scale[0][lane], lanes.scale[1][lane], lanes.scale[2][lane]};
    ApplyFacingAndScale(&matrix, boneFlags, (lanes.hasScale >> lane) & 1 ? &scale : nullptr);
    return matrix;
}

// Multiplies bone LANE of the sampled primary tracks onto `matrix`, as they are at their time: the
// rotation rows with their offsets, or the offsets alone for a bone without rotation keys.
template <uint32_t LANE>
[[gnu::always_inline]] inline void ApplyPrimary(BoneMatrix* matrix, const MdlGeoAnim& anim, const MdlBoneLanes& lanes) {
    const float(*axes)[MDL_BONE_LANES] = lanes.axes;
    if ((lanes.hasRot >> LANE) & 1) {
        __m128 rows[3][4];
#pragma GCC unroll 3
        for (int r = 0; r < 3; ++r) {
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j)
                rows[r][j] = IMdlBoneLaneSplat<LANE>(axes[4 * r + j]);
        }
        GrMatrixColsPostMultiplySplat(&matrix->cols, rows);
        matrix->flags |= GR_MATRIX_ROTATE;
    } else {
        GrMatrixColsPostTranslateSplat(&matrix->cols, IMdlBoneLaneSplat<LANE>(axes[3]),
                                       IMdlBoneLaneSplat<LANE>(axes[7]), IMdlBoneLaneSplat<LANE>(axes[11]));
    }
    if (((lanes.hasScale >> LANE) & 1) || (anim.flags & (BONE_BILLBOARD | BONE_UPRIGHT)))
        *matrix = PrimaryFacingAndScale(*matrix, anim.flags, lanes, LANE);
}

// Bone `lane` of the sampled primary tracks as a sample to blend.
MdlBoneSample PrimarySample(const MdlBoneLanes& lanes, uint32_t lane) {
    MdlBoneSample sample;
    for (uint32_t c = 0; c < 3; ++c) {
        sample.pos[c] = lanes.pos[c][lane];
        sample.scale[c] = lanes.scale[c][lane];
    }
    for (uint32_t c = 0; c < 4; ++c)
        sample.rot[c] = lanes.rot[c][lane];
    sample.hasRot = (lanes.hasRot >> lane) & 1;
    sample.hasScale = (lanes.hasScale >> lane) & 1;
    return sample;
}

// Multiplies the blend of two samples (weight w of the second) onto `matrix`.
void ApplyBlend(BoneMatrix* matrix, const MdlGeoAnim& anim, const MdlBoneSample& a, const MdlBoneSample& b, float w) {
    float p[3];
    for (int c = 0; c < 3; ++c)
        p[c] = anim.rest[c] + (1.0f - w) * a.pos[c] + w * b.pos[c];
    if (a.hasRot || b.hasRot) {
        float q[4];
        IMdlAnimQuatBlend(a.rot, b.rot, w, q);
        GrAxis rows[3];
        IMdlAnimQuatToAxes(q, p, rows);
        GrMatrixColsPostMultiply(&matrix->cols, rows);
        matrix->flags |= GR_MATRIX_ROTATE;
    } else {
        GrMatrixColsPostTranslate(&matrix->cols, {p[0], p[1], p[2]});
    }
    GrVec3 s = {(1.0f - w) * a.scale[0] + w * b.scale[0], (1.0f - w) * a.scale[1] + w * b.scale[1],
                (1.0f - w) * a.scale[2] + w * b.scale[2]};
    ApplyFacingAndScale(matrix, anim.flags, a.hasScale || b.hasScale ? &s : nullptr);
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
        MdlKeyTrack<3> pos = {at, counts[0]};
        MdlKeyTrack<3> scale = {at + 16 * size_t(counts[0]), counts[1]};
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

// The bones' matrices on their way to the render models' parts, each stored in place as its bone
// is done, so that the stores into the models' memory, which is rarely in cache, go out among the
// bones' arithmetic. The models open at the first store: a pass that stores none leaves them be.
class PartWriter {
public:
    explicit PartWriter(CMdlInstance* instance) : m_instance(instance) {}

    [[gnu::always_inline]] void Add(const GrMatrixCols& matrix, uint32_t flags) {
        if (!m_next)
            Open();
        GrModelTransformsStore(m_model, m_next, matrix, flags);
        if (m_effect.model)
            GrModelTransformsStore(m_effect, m_next, matrix, flags);
        ++m_next;
    }

private:
    void Open() {
        m_model = GrModelOpenTransforms(m_instance->m_grModel);
        if ((m_instance->m_state & MDL_STATE_VIEW_BONES) && m_instance->m_grEffectModel)
            m_effect = GrModelOpenTransforms(m_instance->m_grEffectModel);
    }

    CMdlInstance* m_instance;
    GrModelTransforms m_model = {};
    GrModelTransforms m_effect = {};
    uint32_t m_next = 0;
};

// Where a bone pass stands: its nesting depth and the current matrix, which a child bone takes
// from here, in registers, rather than from the stack's copy just stored.
struct BoneChain {
    uint32_t depth;
    BoneMatrix current;
};

// One instance's bone pass. Bones compose in registers on a stack of their own: level k holds the
// matrix current when nesting level k opened, level depth + 1 the current one. Slot 2 takes a
// bone's matrix only for the lights and action points that read it there.
class BonePass {
public:
    BonePass(CMdlInstance* instance, const CMdlSkel* skel1, const CMdlSkel* skel2, float weight)
        : m_instance(instance),
          m_skel1(skel1),
          m_skel2(skel2),
          m_weight(weight),
          m_primaryOnly(weight == 0.0f && !instance->m_deformers.Count()),
          m_parts(instance) {
        GrModelPrefetchTransforms(instance->m_grModel);
        const GrMatrix& placement = *GrTransformGetCurrent(GR_TRANSFORM_WORLD);
        m_levels[1] = GrMatrixColsFrom(placement);
        m_levelFlags[1] = placement.flags;
    }

    // The primary tracks are sampled four bones at a time, ahead of the bones that use them.
    void Run() {
        const uint32_t count = m_instance->m_skel->m_geoAnimCount;
        // The primary skeleton may have fewer records than the instance's: the bones past them
        // have no primary track.
        const MdlGeoAnim* const primary = m_skel1->m_geoAnims;
        const uint32_t tracked = std::min(count, m_skel1->m_geoAnimCount);
        MdlKeyCursor cursor(m_instance->m_primary.time);
        BoneChain chain = {0, {m_levels[1], m_levelFlags[1]}};
        for (uint32_t first = 0; first < count; first += MDL_BONE_LANES) {
            const uint32_t run = std::min(MDL_BONE_LANES, count - first);
            const MdlGeoAnim* anims[MDL_BONE_LANES] = {};
            for (uint32_t lane = 0; lane < run && first + lane < tracked; ++lane)
                anims[lane] = &primary[first + lane];
            MdlBoneLanes lanes;
            IMdlBoneLanesSample(anims, &cursor, &lanes);
            Bone<0>(first, anims[0], lanes, &chain);
            if (run > 1)
                Bone<1>(first + 1, anims[1], lanes, &chain);
            if (run > 2)
                Bone<2>(first + 2, anims[2], lanes, &chain);
            if (run > 3)
                Bone<3>(first + 3, anims[3], lanes, &chain);
        }
    }

private:
    // Bone `bone`, lane LANE of `lanes`, `anim1` its record in the primary skeleton.
    template <uint32_t LANE>
    [[gnu::always_inline]] void Bone(uint32_t bone, const MdlGeoAnim* anim1, const MdlBoneLanes& lanes,
                                     BoneChain* chain) {
        const MdlGeoAnim& own = m_instance->m_skel->m_geoAnims[bone];
        // Stack levels come from the file: never leave more than this pass opened, nor open too many.
        uint32_t depth = chain->depth;
        uint32_t leave = std::min(own.flags & BONE_POP_MASK, depth);
        if (depth >= MAX_BONE_DEPTH)
            leave = std::max(leave, 1u);
        depth = depth + 1 - leave;
        BoneMatrix matrix = leave ? BoneMatrix{m_levels[depth], m_levelFlags[depth]} : chain->current;
        if (!m_primaryOnly)
            matrix = Animated<LANE>(matrix, bone, lanes);
        else if (anim1)
            ApplyPrimary<LANE>(&matrix, *anim1, lanes);
        const uint32_t flags = own.flags;
        if (flags & (BONE_PLACES_LIGHT | BONE_POINTS))
            PlaceLightAndPoints(matrix, flags);
        MoveBackFromRest(&matrix.cols, own);
        m_levels[depth + 1] = matrix.cols;
        m_levelFlags[depth + 1] = matrix.flags;
        *chain = {depth, matrix};
        // Bones' parts count from 0, over the placement stored there: the root-attached slot is the
        // one after the last part a mesh names.
        if (!(flags & BONE_NO_PART))
            m_parts.Add(matrix.cols, matrix.flags);
    }

    // `matrix` with the bone's local transform multiplied on where other tracks than the primary
    // one take part: the deformers' blends, else the primary track alone or its blend with the
    // secondary track. By value, as PrimaryFacingAndScale.
    template <uint32_t LANE>
    BoneMatrix Animated(BoneMatrix matrix, uint32_t bone, const MdlBoneLanes& lanes) {
        Animate<LANE>(&matrix, bone, lanes);
        return matrix;
    }

    template <uint32_t LANE>
    void Animate(BoneMatrix* matrix, uint32_t bone, const MdlBoneLanes& lanes) {
        const MdlGeoAnim* anim1 = AnimOf(m_skel1, bone);
        const MdlGeoAnim* anim2 = AnimOf(m_skel2, bone);
        if (!anim1 || !anim2)
            return;
        const MdlBoneSample primary = PrimarySample(lanes, LANE);
        bool deformed = false;
        for (const ModelDeformerSlot& slot : m_instance->m_deformers) {
            if (slot.bone != bone)
                continue;
            const MdlGeoAnim* deformerAnim = AnimOf(MdlSeqSkeleton(m_instance, slot.slot.seq), bone);
            if (!deformerAnim)
                continue;
            ApplyBlend(matrix, *anim1, primary, IMdlBoneSample(*deformerAnim, slot.slot.time), slot.weight);
            deformed = true;
        }
        if (deformed)
            return;
        if (m_weight == 0.0f)
            ApplyPrimary<LANE>(matrix, *anim1, lanes);
        else
            ApplyBlend(matrix, *anim1, primary, IMdlBoneSample(*anim2, m_instance->m_secondary.time), m_weight);
    }

    // The light the bone places and its action points, which read its matrix on slot 2.
    void PlaceLightAndPoints(BoneMatrix matrix, uint32_t flags) {
        uint32_t points = (flags & BONE_POINTS) >> 8;
        if (!(flags & BONE_PLACES_LIGHT) && !m_instance->m_actionPoints)
            return;
        GrMatrix current;
        GrMatrixColsStore(matrix.cols, matrix.flags, &current);
        GrTransformLoad(GR_TRANSFORM_WORLD, &current);
        if (flags & BONE_PLACES_LIGHT)
            StoreLight(m_instance, &m_lightIndex);
        if (points && m_instance->m_actionPoints)
            StoreActionPoints(m_instance, points, &m_pointIndex, &m_cursor);
    }

    CMdlInstance* m_instance;
    const CMdlSkel* m_skel1;
    const CMdlSkel* m_skel2;
    float m_weight;
    // No blend and no deformer: every bone takes its primary track alone.
    bool m_primaryOnly;
    GrMatrixCols m_levels[MAX_BONE_DEPTH + 2];
    uint32_t m_levelFlags[MAX_BONE_DEPTH + 2];
    PartWriter m_parts;
    uint32_t m_lightIndex = 0;
    uint32_t m_pointIndex = 0;
    EmitterCursor m_cursor;
};

}  // namespace

void IMdlAnimBones(CMdlInstance* instance, float weight) {
    const CMdlSkel* skel1 = MdlSeqSkeleton(instance, instance->m_primary.seq);
    const CMdlSkel* skel2 = weight != 0.0f ? MdlSeqSkeleton(instance, instance->m_secondary.seq) : skel1;
    if (!skel1 || !skel2)
        return;
    GrTransformPush(GR_TRANSFORM_WORLD);
    BonePass(instance, skel1, skel2, weight).Run();
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    TextureAnimations(instance, weight);
}
