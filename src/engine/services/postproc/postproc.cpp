// The post-processing values of postproc.h: base values, the effect's springs and the outputs.
#include "engine/services/postproc/postproc.h"

#include "base/rtl/math.h"

namespace {

// Below this a blend, an amount or a bloom counts as off.
const float POSTPROC_OFF = 0.001953125f;
// Saturation below this needs the colour pass.
const float POSTPROC_FULL_SATURATION = 0.98f;
const float POSTPROC_SPRING_TIME = 1;
// 1/255 as a float, which maps a colour byte of 255 to 1.
const float POSTPROC_BYTE = 0.003921568859368563f;

// The defaults are the neutral picture that PostProcResetBase restores: the amounts are 0, and
// zoom, saturation and the tint channels are 1, so none of them asks for a pass.
struct Base {
    float bloom = 0;
    float motion[2] = {0, 1};
    float color[2] = {0, 1};
    float tint[3] = {1, 1, 1};
};

// The master starts with a smoothing time of 0, which StepMaster answers by jumping to the target.
// The values of the other springs do not matter until a setter latches their group, since that
// first call restarts the spring.
struct State {
    Base base;
    MathSmoothCdRecord master = {};
    MathSmoothCdRecord bloom = {POSTPROC_SPRING_TIME, 0, 0, 0};
    MathSmoothCd2Record motion = {POSTPROC_SPRING_TIME, {}, {}, {}};
    MathSmoothCd2Record color = {POSTPROC_SPRING_TIME, {}, {}, {}};
    MathSmoothCd3Record tint = {POSTPROC_SPRING_TIME, {}, {}, {}};
    MathSmoothCd3Record wave = {POSTPROC_SPRING_TIME, {}, {}, {}};
    float phase = 0;
    PostProcOutputs out = {};
};

State s_state;

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The colour's red, green and blue bytes as 0 to 1.
void TintOf(uint32_t color, float tint[3]) {
    tint[0] = float((color >> 16) & 0xFF) * POSTPROC_BYTE;
    tint[1] = float((color >> 8) & 0xFF) * POSTPROC_BYTE;
    tint[2] = float(color & 0xFF) * POSTPROC_BYTE;
}

// Starts `latch` and answers whether it was off, so that the caller starts its spring.
bool Latch(uint32_t latch) {
    // Read before the bit is set below; afterwards each call would look like a repeat.
    const bool first = !(s_state.out.latched & latch);
    s_state.out.latched |= latch;
    return first;
}

// The master spring; a smoothing time of 0 (before any blend, or a blend of no time) would divide
// by zero and leave the blend NaN for good, so it jumps to its target instead.
void StepMaster(float dt) {
    MathSmoothCdRecord& master = s_state.master;
    if (master.smoothTime > 0) {
        MathSmoothCd(&master, dt);
    } else {
        master.value = master.target;
        // Clears the speed as well, so that a later blend with a time starts from rest.
        master.velocity = 0;
    }
    s_state.out.blend = master.value;
}

// The wave has no base value, so out.wave is left as it was; only its latch bit tells whether a
// wave is on.
void OutputBase() {
    PostProcOutputs& out = s_state.out;
    const Base& base = s_state.base;
    out.bloom = base.bloom;
    for (uint32_t i = 0; i < 2; ++i) {
        out.motion[i] = base.motion[i];
        out.color[i] = base.color[i];
    }
    for (uint32_t i = 0; i < 3; ++i)
        out.tint[i] = base.tint[i];
}

void OutputEffect() {
    PostProcOutputs& out = s_state.out;
    const Base& base = s_state.base;
    const float b = out.blend;
    // Groups without a latch keep these base values, and the latched ones are then moved from base
    // to spring by the blend. With a base bloom of 0.25, a spring at 1 and a blend of 0.5 the
    // bloom is 0.25 + 0.75 × 0.5 = 0.625.
    OutputBase();
    if (out.latched & POSTPROC_LATCH_BLOOM)
        out.bloom = base.bloom + (s_state.bloom.value - base.bloom) * b;
    if (out.latched & POSTPROC_LATCH_MOTION) {
        for (uint32_t i = 0; i < 2; ++i)
            out.motion[i] = Lerp(base.motion[i], s_state.motion.value[i], b);
    }
    if (out.latched & POSTPROC_LATCH_COLOR) {
        for (uint32_t i = 0; i < 2; ++i)
            out.color[i] = Lerp(base.color[i], s_state.color.value[i], b);
        for (uint32_t i = 0; i < 3; ++i)
            out.tint[i] = base.tint[i] + (s_state.tint.value[i] - base.tint[i]) * b;
    }
    if (out.latched & POSTPROC_LATCH_WAVE) {
        // Only the strength fades with the blend. Scaling the phase too would drag the wave
        // backwards while the effect blends out.
        out.wave[0] = s_state.wave.value[0] * b;
        out.wave[1] = s_state.wave.value[1];
        out.wave[2] = s_state.phase;
    }
}

}  // namespace

void PostProcSetBloom(float amount, uint32_t addSmooth) {
    s_state.base.bloom = amount;
    s_state.out.bloomAddSmooth = addSmooth;
}

void PostProcSetColorBase(float tintAmount, uint32_t color, float saturation) {
    s_state.base.color[0] = tintAmount;
    s_state.base.color[1] = saturation;
    TintOf(color, s_state.base.tint);
}

// Clearing the latches makes the next effect setters restart their springs. The drawn values and
// the pass mask change only at the next PostProcEffectUpdate.
void PostProcResetBase() {
    s_state.master.target = s_state.master.value = 0;
    s_state.base = Base();
    s_state.out.bloomAddSmooth = 0;
    s_state.out.latched = 0;
}

void PostProcEffectBlendIn(float time) {
    // The blend's current value is kept, so blending in during a blend out turns round from where
    // it stands.
    s_state.master.smoothTime = time;
    s_state.master.target = 1;
}

void PostProcEffectBlendOut(float time) {
    if (time != 0) {
        s_state.master.smoothTime = time;
        s_state.master.target = 0;
        return;
    }
    // With no time, value and target are both set here rather than left to the spring. The latches
    // stay until an update finds the blend off and clears them.
    s_state.master.target = s_state.master.value = 0;
}

void PostProcEffectSetBloom(float amount) {
    // The first call starts the spring at the place's bloom, so the bloom glides from there to
    // `amount`; later calls only move the target.
    if (Latch(POSTPROC_LATCH_BLOOM))
        s_state.bloom = {POSTPROC_SPRING_TIME, s_state.base.bloom, 0, 0};
    s_state.bloom.target = amount;
}

void PostProcEffectSetMotionBlur(float amount, float zoom) {
    // Starts at its own target, unlike the bloom, so a first call is faded in by the master blend
    // alone; later calls glide to the new amounts.
    if (Latch(POSTPROC_LATCH_MOTION))
        s_state.motion = {POSTPROC_SPRING_TIME, {amount, zoom}, {}, {}};
    s_state.motion.target[0] = amount;
    s_state.motion.target[1] = zoom;
}

void PostProcEffectSetColor(float tintAmount, uint32_t color, float saturation) {
    float tint[3];
    TintOf(color, tint);
    // One latch covers two springs, the amounts and the colour. Both start at their targets, so a
    // new tint does not pass through other colours on its way.
    if (Latch(POSTPROC_LATCH_COLOR)) {
        s_state.color = {POSTPROC_SPRING_TIME, {tintAmount, saturation}, {}, {}};
        s_state.tint = {POSTPROC_SPRING_TIME, {tint[0], tint[1], tint[2]}, {}, {}};
    }
    s_state.color.target[0] = tintAmount;
    s_state.color.target[1] = saturation;
    for (uint32_t i = 0; i < 3; ++i)
        s_state.tint.target[i] = tint[i];
}

void PostProcEffectSetWave(float strength, float frequency, float speed) {
    if (Latch(POSTPROC_LATCH_WAVE)) {
        // Frequency and speed start at their targets but the strength starts at 0, so it rises
        // both by its spring and by the master blend.
        s_state.wave = {POSTPROC_SPRING_TIME, {0, frequency, speed}, {}, {}};
        s_state.phase = 0;
    }
    s_state.wave.target[0] = strength;
    s_state.wave.target[1] = frequency;
    s_state.wave.target[2] = speed;
}

void PostProcEffectUpdate(float dt) {
    PostProcOutputs& out = s_state.out;
    out.passMask = 0;
    StepMaster(dt);
    // The target is tested too, because a blend that has just begun is still near 0 and must not
    // be taken as off. Latches set while the target is 0 are dropped here, so the effect setters
    // and PostProcEffectBlendIn have to come before the same update.
    if (out.blend <= POSTPROC_OFF && s_state.master.target <= 0) {
        OutputBase();
        out.latched = 0;
    } else {
        // While an effect is on, the master blend advances twice a frame.
        StepMaster(dt);
        if (out.latched & POSTPROC_LATCH_WAVE) {
            MathSmoothCd3(&s_state.wave, dt);
            // Summing speed times dt keeps the phase continuous when the speed changes; speed
            // times total time would jump.
            s_state.phase += s_state.wave.value[2] * dt;
        }
        if (out.latched & POSTPROC_LATCH_BLOOM)
            MathSmoothCd(&s_state.bloom, dt);
        if (out.latched & POSTPROC_LATCH_MOTION)
            MathSmoothCd2(&s_state.motion, dt);
        if (out.latched & POSTPROC_LATCH_COLOR) {
            MathSmoothCd2(&s_state.color, dt);
            MathSmoothCd3(&s_state.tint, dt);
        }
        OutputEffect();
    }
    // The mask is taken from the final outputs, so base values ask for passes without an effect.
    // The wave gets no bit here and shows only in `latched`.
    if (out.bloom > POSTPROC_OFF)
        out.passMask |= POSTPROC_PASS_BLOOM;
    if (out.motion[0] > POSTPROC_OFF)
        out.passMask |= POSTPROC_PASS_MOTION_BLUR;
    if (out.color[0] > POSTPROC_OFF || out.color[1] < POSTPROC_FULL_SATURATION)
        out.passMask |= POSTPROC_PASS_COLOR;
}

const PostProcOutputs& PostProcGetOutputs() {
    return s_state.out;
}

float PostProcPassConstant(float x) {
    return x * 0.98f + 0.008f;
}
