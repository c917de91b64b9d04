// The model clock and the play state of an instance's sequences: slot advance, crossfades,
// blends, loop seams and deformers.
#include "engine/model/mdlanim.h"
#include "engine/model/mdlmtl.h"

#include <algorithm>

#include "engine/model/mdlattach.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/mdlseq.h"

namespace {

// Moves model time forward and works out how strongly an instance's second pose counts in each
// step. ModelTick adds the frame's time to the shared clock and flushes unused models from time to
// time. IMdlAnimPlayStep is the path for one instance: it advances the primary slot, takes the
// secondary weight from a running blend or from the loop seam, then advances the deformers. Slot
// advances report the time ranges they passed, and sound and spawn events are fired from those.
// Blend and seam share m_secondary, so one step lets just one of them touch it.
int32_t s_clock = 0;
int32_t s_flushCounter = 0;
const int32_t FLUSH_PERIOD = 1000000;
const int32_t SEAM_HALF = 10000;

void AddRange(int32_t (*ranges)[2], uint32_t index, int32_t from, int32_t to) {
    ranges[index][0] = from;
    ranges[index][1] = to;
}

// Advances a slot and fires the events of the ranges it passed over.
bool Advance(CMdlInstance* instance, ModelPlaySlot* slot, int32_t delta) {
    const MdlSequence* seq = slot->seq;
    MdlFiredRanges fired;
    bool moved = IMdlAnimSlotAdvance(slot, delta, &fired);
    for (uint32_t r = 0; r < fired.count; ++r) {
        IMdlAnimSoundEvents(instance, seq, fired.sound[r][0], fired.sound[r][1]);
        IMdlAnimSpawnEvents(instance, seq, fired.spawn[r][0], fired.spawn[r][1]);
    }
    return moved;
}

// Crossfade and blend progress: the weight of the secondary slot, advancing it.
float StepBlend(CMdlInstance* instance, int32_t delta, bool* moved) {
    // Time is added before the test, so the step that reaches the duration ends the blend without
    // moving the secondary slot. The -1 returned then cannot be mistaken for a real weight of 0.
    instance->m_blendElapsed += delta;
    if (instance->m_blendElapsed > 0 && instance->m_blendElapsed < instance->m_blendDuration) {
        float weight = IMdlAnimBlendRamp(instance) * instance->m_blendRatio;
        *moved |= Advance(instance, &instance->m_secondary, delta);
        return weight;
    }
    instance->m_blendElapsed = 0;
    instance->m_blendDuration = 0;
    return -1.0f;
}

// Near the loop seam of a looping primary, the other end is mixed in.
float SeamWeight(CMdlInstance* instance) {
    const ModelPlaySlot& primary = instance->m_primary;
    const MdlSequence* seq = primary.seq;
    if (!seq || (primary.flags & (MDL_SEQ_NO_CROSSFADE | MDL_SEQ_ONCE)) || seq->loopOffset ||
        int64_t(seq->end) - seq->start <= 2 * SEAM_HALF)
        return 0.0f;
    int64_t s = int64_t(primary.time) - seq->start;
    int64_t e = int64_t(seq->end) - primary.time;
    float weight;
    if (s < SEAM_HALF) {
        // The copy differs from the primary in time alone. At the seam both sides weigh 0.5, so
        // wrapping causes no jump; 5000 units away the weight is 0.5 - 5000/20000 = 0.25.
        instance->m_secondary = primary;
        instance->m_secondary.time = int32_t(seq->end);
        weight = 0.5f - float(s) / float(2 * SEAM_HALF);
    } else if (e < SEAM_HALF) {
        instance->m_secondary = primary;
        instance->m_secondary.time = int32_t(seq->start);
        weight = 0.5f - float(e) / float(2 * SEAM_HALF);
    } else {
        return 0.0f;
    }
    instance->m_blendRatio = 0.0f;
    return weight;
}

}  // namespace

int32_t MdlClock() {
    return s_clock;
}

void MdlAnimTestSetClock(int32_t clock) {
    s_clock = clock;
}

void ModelTick(float seconds) {
    IMdlImpostorFrame(s_clock);
    int32_t delta = MdlTimeFromSeconds(seconds);
    // Unsigned addition lets the clock wrap, where signed overflow would be undefined.
    s_clock = int32_t(uint32_t(s_clock) + uint32_t(delta));
    ModelPreloadUpdate();
    s_flushCounter = int32_t(uint32_t(s_flushCounter) + uint32_t(delta));
    if (s_flushCounter >= FLUSH_PERIOD) {
        s_flushCounter = 0;
        ModelFlushUnused();
    }
    MdlMtlTableTick(delta);
}

bool IMdlAnimSlotAdvance(ModelPlaySlot* slot, int32_t delta, MdlFiredRanges* fired) {
    // Cleared ahead of the early returns, so a caller can walk the ranges even for a slot without
    // a sequence.
    if (fired)
        fired->count = 0;
    const MdlSequence* seq = slot->seq;
    if (!seq)
        return false;
    int64_t start = seq->start, end = seq->end;
    if (slot->flags & MDL_SEQ_HELD)
        return start != end;
    int64_t old = slot->time;
    int64_t t = old + delta;
    slot->time = int32_t(t);
    if (start <= t && t < end) {
        if (fired) {
            AddRange(fired->sound, 0, int32_t(old - start), int32_t(t - start));
            AddRange(fired->spawn, 0, int32_t(old), int32_t(t));
            fired->count = 1;
        }
        return true;
    }
    if (start == end)
        return false;
    if (slot->flags & MDL_SEQ_ONCE) {
        slot->time = int32_t(end);
        // The step that arrives at the end still reports movement; the next one finds the slot
        // there and reports none.
        if (old >= end)
            return false;
        if (fired) {
            AddRange(fired->sound, 0, int32_t(old - start), int32_t(end - start));
            AddRange(fired->spawn, 0, int32_t(old), int32_t(end));
            fired->count = 1;
        }
        return true;
    }
    int64_t loopStart = start + seq->loopOffset;
    int64_t span = end - loopStart;
    // A loop offset reaching the end leaves no span: from there the whole sequence loops.
    if (span <= 0) {
        loopStart = start;
        span = end - start;
    }
    // With start 0, end 100000 and loop offset 30000, a t of 120000 becomes 30000 + 90000 % 70000
    // = 50000. A t before the start is counted back from the end instead.
    int64_t time = t;
    if (t > end)
        time = loopStart + (t - loopStart) % span;
    else if (t < loopStart)
        time = end - (end - t) % span;
    slot->time = int32_t(time);
    if (fired) {
        AddRange(fired->sound, 0, int32_t(old - start), int32_t(end - start));
        AddRange(fired->spawn, 0, int32_t(old), int32_t(end));
        fired->count = 1;
        // A time landing on the end has not wrapped: the loop's events come on the next advance.
        if (time != t || t != end) {
            AddRange(fired->sound, 1, int32_t(loopStart - start), int32_t(time - start));
            AddRange(fired->spawn, 1, int32_t(loopStart), int32_t(time));
            fired->count = 2;
        }
    }
    return true;
}

float IMdlAnimBlendRamp(const CMdlInstance* instance) {
    float elapsed = float(instance->m_blendElapsed);
    float rampIn = float(instance->m_rampIn), rampOut = float(instance->m_rampOut);
    float duration = float(instance->m_blendDuration);
    // A ramp of 0 units causes no division: in a running blend elapsed is above 0 and below the
    // duration, so neither test holds for it.
    if (elapsed < rampIn)
        return 1.0f - (rampIn - elapsed) / rampIn;
    if (elapsed > duration - rampOut)
        return 1.0f - (elapsed - (duration - rampOut)) / rampOut;
    return 1.0f;
}

float IMdlAnimPlayStep(CMdlInstance* instance, int32_t delta) {
    bool moved = Advance(instance, &instance->m_primary, delta);
    float weight = 0.0f;
    if (instance->m_state & MDL_STATE_BLENDING) {
        float blend = StepBlend(instance, delta, &moved);
        if (blend >= 0.0f) {
            weight = blend;
        } else {
            // With the blend over, the seam may take the secondary slot in this same step. A
            // finished crossfade gives 0 instead and leaves the seam to the next step.
            instance->m_state &= ~MDL_STATE_BLENDING;
            weight = SeamWeight(instance);
        }
    } else if (instance->m_blendDuration) {
        weight = std::max(0.0f, StepBlend(instance, delta, &moved));
    } else {
        weight = SeamWeight(instance);
    }
    // After a deletion i stays put, because the next deformer has moved into its place.
    for (uint32_t i = 0; i < instance->m_deformers.Count();) {
        if (Advance(instance, &instance->m_deformers[i].slot, delta)) {
            moved = true;
            ++i;
        } else {
            instance->m_deformers.DeleteOrdered(i);
        }
    }
    if (moved)
        instance->m_state |= MDL_STATE_DIRTY;
    return weight;
}
