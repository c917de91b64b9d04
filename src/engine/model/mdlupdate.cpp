// The per-frame update of an instance and its linked children, and the placement operations.
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/grtransform.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlattach.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/mdlseq.h"

namespace {

// In MdlClock units, the time in which alpha climbs from 0 to its target.
const int32_t FADE_IN_TIME = 40000;
// Compared with squared lengths, so it admits vectors about 0.995 to 1.005 long.
const float AXIS_TOLERANCE = 0.01f;
const float DEFAULT_FORWARD[3] = {0.0f, 1.0f, 0.0f};
const float DEFAULT_UP[3] = {0.0f, 0.0f, -1.0f};
const uint32_t CHILD_UPDATED_HIDDEN = 0x4;
const uint32_t CHILD_AT_PARENT = 0x40;
const uint32_t CHILD_PARENT_PLACEMENT = 0x80;
// Covers the bits CHILD_AT_PARENT and CHILD_PARENT_PLACEMENT too, but not CHILD_UPDATED_HIDDEN.
const uint32_t CHILD_NO_QUEUE_KINDS = 0xF2;

// Builds the rows from forward, up and their cross product, with some signs turned; the scale
// touches the axes but not the position. DEFAULT_FORWARD and DEFAULT_UP at scale 1 give (1,0,0),
// (0,1,0) and (0,0,1), so the default directions mean no rotation.
void PlacementRows(const float p[3], const float f[3], const float u[3], float scale, GrAxis rows[3]) {
    rows[0] = {(f[2] * u[1] - f[1] * u[2]) * scale, (u[0] * f[2] - f[0] * u[2]) * scale,
               (f[1] * u[0] - f[0] * u[1]) * scale, p[0]};
    rows[1] = {-f[0] * scale, f[1] * scale, -f[2] * scale, p[1]};
    rows[2] = {-u[0] * scale, u[1] * scale, -u[2] * scale, p[2]};
}

// Multiplies onto the current world transform, so callers reset that to identity first. The
// instance's scale is left out; IMdlAnimLoadTransform applies it separately.
void MultiplyPlacement(const CMdlInstance* instance) {
    GrAxis rows[3];
    PlacementRows(instance->m_position, instance->m_forward, instance->m_up, 1.0f, rows);
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
}

// Takes no matrix: what it stores is the current world transform, which must be set up before the
// call.
void StorePart0(CMdlInstance* instance) {
    if (instance->m_grModel)
        GrModelSetTransform(instance->m_grModel, 0);
    if (instance->m_grEffectModel)
        GrModelSetTransform(instance->m_grEffectModel, 0);
}

// A fully transparent main model is left out, while the effect model is queued whatever the alpha.
void Queue(CMdlInstance* instance, TArray<HGrModel>* queue) {
    if (instance->m_grModel && instance->m_appliedAlpha)
        queue->Add(instance->m_grModel);
    if (instance->m_grEffectModel)
        queue->Add(instance->m_grEffectModel);
}

// Re-queues an unchanged instance and what is linked to it at visible action points.
void QueueAgain(CMdlInstance* instance, TArray<HGrModel>* queue) {
    // A child at a hidden point is skipped together with everything linked below it.
    Queue(instance, queue);
    if (!(instance->m_state & MDL_STATE_BUILT) || !instance->m_linkedChildCount)
        return;
    MdlForEachChild(instance, [queue](MdlActionPointState* point, CMdlInstance* child) {
        if (point->visible)
            QueueAgain(child, queue);
    });
}

// The attachments' share of a frame, after the bone pass.
void AnimateAttachments(CMdlInstance* instance, int32_t delta, uint32_t flags) {
    if (instance->m_state & (MDL_STATE_COLORS_DIRTY | MDL_STATE_COLOR_ANIMATED))
        IMdlAnimColors(instance);
    if (instance->m_state & MDL_STATE_BINARY_MTLS)
        IMdlAnimConstants(instance);
    IMdlAnimVisibility(instance);
    if (IMdlAnimClouds(instance, delta))
        instance->m_state |= MDL_STATE_CLOUDS_ACTIVE;
    else
        instance->m_state &= ~MDL_STATE_CLOUDS_ACTIVE;
    IMdlAnimCloth(instance, delta, !(flags & MODEL_ANIMATE_KEEP_DETAIL));
    IMdlAnimLightning(instance, delta);
    IMdlAnimStreaks(instance, delta);
    IMdlAnimLights(instance);
}

// Starts the fade on the first frame the materials are ready, then sets alpha each frame until the
// time is up. With no fade pending it only brings alpha to a changed target, and leaves it alone
// for an instance that has an impostor.
void FadeIn(CMdlInstance* instance) {
    if (!(instance->m_detail & MDL_DETAIL_MATERIALS_READY) && MdlMaterialsReady(instance)) {
        instance->m_state |= MDL_STATE_MATERIALS_READY;
        instance->m_fadeInStart = MdlClock();
        instance->m_detail |= MDL_DETAIL_MATERIALS_READY | MDL_DETAIL_FADE_PENDING;
    }
    if (instance->m_detail & MDL_DETAIL_FADE_PENDING) {
        // Subtracted as unsigned, so the difference stays right when the clock wraps round.
        int32_t passed = int32_t(uint32_t(MdlClock()) - uint32_t(instance->m_fadeInStart));
        float share = std::fmin(1.0f, float(passed) / float(FADE_IN_TIME));
        if (passed >= FADE_IN_TIME)
            instance->m_detail &= ~MDL_DETAIL_FADE_PENDING;
        // With target 128 and 20000 units passed, the share is 0.5 and alpha about 64. The lower
        // bound matters because converting a negative float to unsigned is undefined.
        uint32_t alpha = uint32_t(255.0f * (float(instance->m_targetAlpha) / 255.0f) * std::fmax(0.0f, share));
        MdlSetAlpha(instance, alpha, 0);
    } else if (instance->m_targetAlpha != instance->m_appliedAlpha && !instance->m_impostorId) {
        MdlSetAlpha(instance, instance->m_targetAlpha, 0);
    }
}

// Returns the children's state bits OR-ed together, from which the caller learns whether one of
// them still needs updates.
uint32_t UpdateChildren(CMdlInstance* instance, int32_t delta, TArray<HGrModel>* queue, uint32_t flags) {
    uint32_t accumulated = 0;
    const CMdlSkel* skel = instance->m_skel;
    if (!instance->m_actionPoints)
        return 0;
    for (uint32_t p = 0; p < instance->m_actionPoints->count; ++p) {
        MdlActionPointState& point = instance->m_actionPoints->states[p];
        // The index advances only when the child stays, and the list is tested again on each pass,
        // because unlinking changes it inside the loop.
        for (uint32_t c = 0; point.children && c < point.children->Count();) {
            CMdlInstance* child = (*point.children)[c];
            uint32_t childClass = child->m_skel->m_classFlags;
            bool shown =
                point.visible || (child->m_state & MDL_STATE_ALWAYS_UPDATED) || (childClass & CHILD_UPDATED_HIDDEN);
            // World-attached children are passed over even at a visible point.
            if (!shown || (child->m_state & MDL_STATE_WORLD_ATTACHED)) {
                ++c;
                continue;
            }
            // Such children are still animated but carry the no-queue flag, which also reaches
            // whatever is linked below them.
            uint32_t extra =
                (flags & MODEL_ANIMATE_HIDE_CLOUDS) && (childClass & CHILD_NO_QUEUE_KINDS) ? MODEL_ANIMATE_NO_QUEUE : 0;
            // The child starts from the transform stored in its part 0, with its own scale on top.
            if (child->m_grModel)
                GrModelLoadTransform(child->m_grModel, 0);
            if (child->m_scale != 1.0f)
                GrTransformScale(GR_TRANSFORM_WORLD, child->m_scale);
            std::memcpy(child->m_position, instance->m_position, sizeof(child->m_position));
            // The identity discards the transform just loaded and scaled: this kind takes only the
            // parent's position, the next one the parent's orientation as well.
            if (childClass & CHILD_AT_PARENT) {
                GrTransformIdentity(GR_TRANSFORM_WORLD);
                GrTransformTranslate(GR_TRANSFORM_WORLD,
                                     {instance->m_position[0], instance->m_position[1], instance->m_position[2]});
                StorePart0(child);
            } else if (childClass & CHILD_PARENT_PLACEMENT) {
                GrTransformIdentity(GR_TRANSFORM_WORLD);
                MultiplyPlacement(instance);
                StorePart0(child);
            }
            IMdlAnimDetail(child, flags | extra);
            uint32_t before = queue ? queue->Count() : 0;
            uint32_t state = IMdlAnimUpdate(child, delta, queue, flags | extra);
            // A follower that comes back without the dirty bit has finished playing and is
            // removed. IMdlAnimUpdate returns for a settled follower before queueing it, which is
            // what the assertion checks.
            if ((child->m_state & MDL_STATE_FOLLOWER) && !(state & MDL_STATE_DIRTY)) {
                ASSERT_MSG(!queue || before == queue->Count(), "oldQueueCount==grModels->Count()");
                MdlUnlink(instance, point.key, child);
                continue;  // the last entry moved into this place
            }
            accumulated |= state;
            ++c;
        }
    }
    (void)skel;
    return accumulated;
}

}  // namespace

void ModelCalcAxes(const float position[3], const float forward[3], const float up[3], float scale, float rows[3][4]) {
    GrAxis axes[3];
    PlacementRows(position, forward, up, scale, axes);
    for (int r = 0; r < 3; ++r) {
        rows[r][0] = axes[r].x;
        rows[r][1] = axes[r].y;
        rows[r][2] = axes[r].z;
        rows[r][3] = axes[r].offset;
    }
}

// Rebuilds the world transform from identity, placement first and scale after it, so the scale
// does not stretch the position. `store` also writes the result to part 0 of the instance's
// models.
void IMdlAnimLoadTransform(CMdlInstance* instance, bool store) {
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    if (instance->m_state & MDL_STATE_ORIENTED)
        MultiplyPlacement(instance);
    else
        GrTransformTranslate(GR_TRANSFORM_WORLD,
                             {instance->m_position[0], instance->m_position[1], instance->m_position[2]});
    if (instance->m_scale != 1.0f)
        GrTransformScale(GR_TRANSFORM_WORLD, instance->m_scale);
    if (store)
        StorePart0(instance);
}

// Advances an instance by `delta` and, when there is a queue, poses and queues it with its
// children. The returned state tells UpdateChildren whether to keep a follower and whether the
// parent must stay dirty.
uint32_t IMdlAnimUpdate(CMdlInstance* instance, int32_t delta, TArray<HGrModel>* queue, uint32_t flags) {
    if (instance->m_state & MDL_STATE_SOUNDS_MOVE)
        IMdlAnimSounds(instance);
    // Nothing to animate: the models still take the current world transform and are queued, so a
    // still instance goes on being drawn.
    if (!(instance->m_state & MDL_STATE_BUILT) || !(instance->m_state & (MDL_STATE_DIRTY | MDL_STATE_ANIMATED))) {
        if (queue) {
            StorePart0(instance);
            Queue(instance, queue);
        }
        return instance->m_state;
    }
    // Cleared before the play step so that later steps can set it again for the next frame.
    // Without a queue the bit stays, and the next queued frame still does the full work.
    if (queue)
        instance->m_state &= ~MDL_STATE_DIRTY;
    float weight = IMdlAnimPlayStep(instance, delta);
    if ((instance->m_state & MDL_STATE_FOLLOWER) && !(instance->m_state & MDL_STATE_DIRTY)) {
        // A settled follower lives on while its clouds finish.
        if (IMdlAnimCloudTime(instance, true) == 0.0f)
            return instance->m_state;
        // Without this bit UpdateChildren would unlink the follower while its clouds are still
        // running.
        instance->m_state |= MDL_STATE_DIRTY;
    }
    // Without a queue only time moves on; fading, bones, attachments and children wait for a frame
    // that has one.
    if (!queue)
        return instance->m_state;
    // Must come before queueing: it sets the alpha that Queue tests and the materials-ready bit
    // checked next.
    FadeIn(instance);
    if (!(flags & MODEL_ANIMATE_NO_QUEUE) && (instance->m_detail & MDL_DETAIL_MATERIALS_READY))
        Queue(instance, queue);
    IMdlAnimBones(instance, weight);
    instance->m_state |= MDL_STATE_TRANSFORMS;
    AnimateAttachments(instance, delta, flags);
    // A parent that is not dirty or animated returns early and never reaches its children, so a
    // child that needs another frame keeps the parent dirty.
    if (instance->m_linkedChildCount && (UpdateChildren(instance, delta, queue, flags) & MDL_STATE_NEEDS_UPDATE))
        instance->m_state |= MDL_STATE_DIRTY;
    return instance->m_state;
}

// Entry point for one root instance: tries the impostor first, then either updates the full model
// or just queues it again.
void IMdlAnimInstance(CMdlInstance* instance, int32_t delta, TArray<HGrModel>* queue, uint32_t flags) {
    if ((instance->m_state & MDL_STATE_IMPOSTOR) && IMdlImpostorAvailable()) {
        // FadeIn leaves alpha alone while an impostor exists, so the target is applied here before
        // the full model is drawn.
        if (MdlImpostorsSuppressed()) {
            if (instance->m_targetAlpha != instance->m_appliedAlpha)
                MdlSetAlpha(instance, instance->m_targetAlpha, 0);
        } else if (IMdlAnimImpostor(instance, queue, flags)) {
            return;
        }
    }
    IMdlAnimDetail(instance, flags);
    if (instance->m_state & MDL_STATE_NEEDS_UPDATE) {
        // Only a queued pass uses the world transform, so it is not built otherwise.
        if (queue)
            IMdlAnimLoadTransform(instance, true);
        IMdlAnimUpdate(instance, delta, queue, flags);
    } else if (queue) {
        QueueAgain(instance, queue);
    }
}

void ModelAnimate(HModel model, float seconds, TArray<HGrModel>* queue, uint32_t flags) {
    if (CMdlInstance* instance = MdlInstanceGet(model))
        IMdlAnimInstance(instance, MdlTimeFromSeconds(seconds), queue, flags);
}

// --- Placement ---

namespace {

float SquaredLength(const float v[3]) {
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

// Clears the oriented bit before adding `bits`, so the caller alone decides whether the directions
// count. The impostor is moved along with the instance.
void SetPlacement(CMdlInstance* instance, const float p[3], const float f[3], const float u[3], uint32_t bits) {
    std::memcpy(instance->m_position, p, sizeof(instance->m_position));
    std::memcpy(instance->m_forward, f, sizeof(instance->m_forward));
    std::memcpy(instance->m_up, u, sizeof(instance->m_up));
    instance->m_state = bits | (instance->m_state & ~MDL_STATE_ORIENTED);
    IMdlImpostorMove(instance->m_impostorId, p, f, u);
}

}  // namespace

void ModelSetPosition(HModel model, const float position[3], const float forward[3], const float up[3]) {
    CMdlInstance* instance = MdlInstanceGet(model);
    if (!instance)
        return;
    float f2 = SquaredLength(forward), u2 = SquaredLength(up);
    // Written as a negated less-than so that NaN fails as well. Forward (0,2,0) has squared length
    // 4 and is refused; one bad vector replaces both, since they are used as a pair.
    if (!(std::fabs(f2 - 1.0f) < AXIS_TOLERANCE) || !(std::fabs(u2 - 1.0f) < AXIS_TOLERANCE)) {
        LogMsg(2, "ModelSetPosition: Invalid forward(%f,%f,%f) mag %f or up(%f,%f,%f) mag %f", forward[0], forward[1],
               forward[2], f2, up[0], up[1], up[2], u2);
        forward = DEFAULT_FORWARD;
        up = DEFAULT_UP;
    }
    SetPlacement(instance, position, forward, up, MDL_STATE_DIRTY | MDL_STATE_ORIENTED);
}

void ModelSetPosition(HModel model, const float position[3], const float forward[3]) {
    CMdlInstance* instance = MdlInstanceGet(model);
    if (!instance)
        return;
    float f2 = SquaredLength(forward);
    if (!(std::fabs(f2 - 1.0f) < AXIS_TOLERANCE))
        LogMsg(2, "ModelSetPosition: Invalid forward(%f,%f,%f)", forward[0], forward[1], forward[2]);
    SetPlacement(instance, position, forward, DEFAULT_UP, MDL_STATE_DIRTY | MDL_STATE_ORIENTED);
}

// Without the oriented bit the transform is a plain translation. The default directions are stored
// all the same and passed to the impostor.
void ModelSetPositionOnly(HModel model, const float position[3]) {
    if (CMdlInstance* instance = MdlInstanceGet(model))
        SetPlacement(instance, position, DEFAULT_FORWARD, DEFAULT_UP, MDL_STATE_DIRTY);
}

void ModelSetScale(HModel model, float scale) {
    CMdlInstance* instance = MdlInstanceGet(model);
    // The scale must lie strictly between 0 and 10000; this is checked even when the handle names
    // no instance.
    ASSERT_MSG(scale > 0, "scale>0");
    ASSERT_MSG(scale < 10000.0f, "scale<10000.0f");
    if (!instance)
        return;
    instance->m_scale = scale;
    // Marks the instance so that the next update rebuilds its transform with the new scale.
    instance->m_state |= MDL_STATE_DIRTY;
}

float ModelGetScale(HModel model) {
    CMdlInstance* instance = MdlInstanceGet(model);
    // An unknown handle reads as 1, the scale that changes nothing.
    return instance ? instance->m_scale : 1.0f;
}
