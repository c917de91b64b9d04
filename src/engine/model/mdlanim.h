// Model animation: the model clock, the play step of an instance's sequences (crossfades, blends,
// loop seams, deformers), key search and interpolation, and the bone pass that turns skeleton
// tracks into the transforms of the render model's parts. Models' thread only.
#pragma once

#include <cstdint>

#include "engine/gr/grmatrix.h"
#include "engine/model/mdlanimkeys.h"
#include "engine/model/mdlinst.h"

// The model clock: the sum of all ModelTick deltas in model time units, wrapping.
int32_t MdlClock();

// The event ranges one slot advance passed over: up to two [from, to) ranges of sound time (on
// the sequence from its start) and of spawn time (on the time line).
struct MdlFiredRanges {
    uint32_t count;
    int32_t sound[2][2];
    int32_t spawn[2][2];
};

// Advances `slot` by `delta` units; answers whether its pose may have changed. `fired` (may be
// null) receives the event ranges passed over.
bool IMdlAnimSlotAdvance(ModelPlaySlot* slot, int32_t delta, MdlFiredRanges* fired);

// The ramp factor of the running blend or crossfade at its elapsed time.
float IMdlAnimBlendRamp(const CMdlInstance* instance);

// Advances every slot of the instance; answers the weight of the secondary slot.
float IMdlAnimPlayStep(CMdlInstance* instance, int32_t delta);

// Loads the instance's world transform into transform slot 2; with `store`, also as part 0 of
// its render models.
void IMdlAnimLoadTransform(CMdlInstance* instance, bool store);

// The bone pass: the transform of every bone onto the render model's parts and action points.
void IMdlAnimBones(CMdlInstance* instance, float weight);

// One instance's frame (ModelAnimate's work) and the update of it and its children.
void IMdlAnimInstance(CMdlInstance* instance, int32_t delta, TArray<HGrModel>* queue, uint32_t flags);
uint32_t IMdlAnimUpdate(CMdlInstance* instance, int32_t delta, TArray<HGrModel>* queue, uint32_t flags);

// Detail selection (the view stack's): the level by distance, hidden clouds and meshes.
void IMdlAnimDetail(CMdlInstance* instance, uint32_t flags);
// The camera position of the top view, and whether impostors are suppressed.
const float* MdlViewPosition();
bool MdlImpostorsSuppressed();
// The rotation rows of the top view for billboard bones: facing (upright false) or upright.
const float (*MdlViewBillboard(bool upright))[4];

// For tests: sets the model clock.
void MdlAnimTestSetClock(int32_t clock);
