// Post-processing values: what drives the full-screen passes over the scene (bloom, colour,
// motion blur, wave) from two layers, the base values the map environment sets for a place and
// a temporary screen effect that game code blends in and out over them with critically damped
// springs. The map environment and the interface call these once per frame. Graphics thread only.
#pragma once

#include <cstdint>

// Passes the values ask for, in the mask PostProcEffectUpdate computes.
const uint32_t POSTPROC_PASS_BLOOM = 0x1;
const uint32_t POSTPROC_PASS_OVERLAY = 0x2;
const uint32_t POSTPROC_PASS_MOTION_BLUR = 0x4;
const uint32_t POSTPROC_PASS_COLOR = 0x8;

// Effect groups that a setter has latched, in PostProcOutputs::latched.
const uint32_t POSTPROC_LATCH_BLOOM = 0x1;
const uint32_t POSTPROC_LATCH_WAVE = 0x2;
const uint32_t POSTPROC_LATCH_MOTION = 0x4;
const uint32_t POSTPROC_LATCH_COLOR = 0x8;

// --- Base values ---

// The place's bloom, added in screen mode when `addSmooth` is not 0.
void PostProcSetBloom(float amount, uint32_t addSmooth);
// The place's tint amount, tint colour (A8R8G8B8) and saturation.
void PostProcSetColorBase(float tintAmount, uint32_t color, float saturation);
// Back to no bloom, no motion blur, no tint, full saturation, and no effect.
void PostProcResetBase();

// --- The screen effect ---

// Blends the effect in over `time` seconds.
void PostProcEffectBlendIn(float time);
// Blends the effect out over `time` seconds; 0 ends it at the next update.
void PostProcEffectBlendOut(float time);
void PostProcEffectSetBloom(float amount);
void PostProcEffectSetMotionBlur(float amount, float zoom);
void PostProcEffectSetColor(float tintAmount, uint32_t color, float saturation);
void PostProcEffectSetWave(float strength, float frequency, float speed);
// Steps the springs by `dt` seconds and recomputes the outputs and the pass mask; once a frame.
void PostProcEffectUpdate(float dt);

// --- Outputs ---

struct PostProcOutputs {
    float blend;  // the effect's master blend, 0 to 1
    float bloom;
    float motion[2];    // amount, zoom
    float color[2];     // tint amount, saturation
    float tint[3];      // red, green, blue
    float wave[3];      // strength (times the blend), frequency, phase
    uint32_t passMask;  // POSTPROC_PASS_*
    uint32_t latched;   // POSTPROC_LATCH_*: groups with an effect set
    uint32_t bloomAddSmooth;
};

// The values the passes draw with after the last update.
const PostProcOutputs& PostProcGetOutputs();
// A pass constant as the pass materials take it: x × 0.98 + 0.008, so that 0 still shows a trace.
float PostProcPassConstant(float x);
