// The environmental reverb behind the "SFX Reverb" unit: a filtered pre-delay line, an early
// reflection section of two diffusers and a tapped line, and a feedback network of eight late
// lines mixed by three butterfly stages. The unit turns room properties into the linear controls
// below; every control change is ramped over the next block so that parameters can move while
// sound plays without clicks. Rings are powers of two, so every index is masked.
#pragma once

#include <cstdint>

const int32_t AUD_SFX_LATE_LINES = 8;
const int32_t AUD_SFX_EARLY_TAPS = 7;
const int32_t AUD_SFX_MAIN_TAPS = 1 + AUD_SFX_LATE_LINES;  // the early tap, then the late taps

// Init failures, one per ring kind.
const int32_t AUD_SFX_NO_DIFFUSER = 4500;
const int32_t AUD_SFX_NO_MAIN_LINE = 4501;
const int32_t AUD_SFX_NO_EARLY_LINE = 4502;
const int32_t AUD_SFX_NO_LATE_LINE = 4503;

struct AudSfxRing {
    float* samples;
    uint32_t mask;  // length - 1
    uint32_t write;
};

// A control ramped over the block after it changed.
struct AudSfxControl {
    float value;     // set by the unit
    float inForce;   // the value of the last block
    float from;      // this block ramps from here
    bool changed;
};

// A read position `delay` samples into a ring; a change crossfades from the old position.
struct AudSfxTap {
    uint32_t delay;
    uint32_t previousDelay;
    bool changed;
};

struct AudSfxLateLine {
    AudSfxRing ring;
    AudSfxTap mainTap;
    uint32_t outputTap;
    AudSfxControl decayGain;
    AudSfxControl highCut;  // c; the filter uses c and 1 - c
    float state;
};

struct AudSfxReverbEngine {
    float* mono;
    uint32_t monoCapacity;
    AudSfxControl inputHighCut;
    float highCutState[2];
    float lowShelf[5];  // b0, b1, b2, a1, a2
    float lowShelfState[2];
    float lowShelfDecibels;
    bool lowShelfOn;
    AudSfxRing mainLine;
    AudSfxTap mainTaps[AUD_SFX_MAIN_TAPS];
    float earlySeconds;
    float lateTapSeconds[AUD_SFX_LATE_LINES];
    AudSfxControl earlyGain;
    AudSfxControl lateGain;
    AudSfxRing diffusers[2];
    uint32_t diffuserTaps[2];
    AudSfxRing earlyLine;
    uint32_t earlyTaps[AUD_SFX_EARLY_TAPS];
    AudSfxLateLine late[AUD_SFX_LATE_LINES];
    AudSfxControl rotation;  // A
    AudSfxControl outputFactor;  // w
    uint32_t frame;  // counts frames for the alternating denormal offset
};

// Delay ring length for `seconds` at `rate`: the power of two above trunc(rate x seconds) + 1.
uint32_t AudSfxDelayLength(double seconds, int32_t rate);

// Sets the engine up for `rate` with its initial controls and cleared rings; 0 or one of the
// AUD_SFX_NO_* codes. Earlier rings are freed first, so an engine may be set up again.
int32_t AudSfxReverbInit(AudSfxReverbEngine* engine, int32_t rate);
void AudSfxReverbRelease(AudSfxReverbEngine* engine);
// Makes the mono buffer hold `frames` frames; true when it was replaced (false when it already
// had that size or memory ran out, which leaves the old one).
bool AudSfxReverbResize(AudSfxReverbEngine* engine, uint32_t frames);
// Zeroes every ring, buffer and filter state.
void AudSfxReverbClear(AudSfxReverbEngine* engine);

// Controls the unit sets (the unit converts room properties into them).
void AudSfxReverbSetEarlyDelay(AudSfxReverbEngine* engine, double seconds, int32_t rate);
void AudSfxReverbSetLateTaps(AudSfxReverbEngine* engine, double base, double spacing, double growth, int32_t rate);
void AudSfxReverbSetLateLines(AudSfxReverbEngine* engine, double first, double growth, double outputFirst,
                              double outputGrowth, int32_t rate);
// The main-tap length of late line `line` in seconds.
double AudSfxReverbLineSeconds(const AudSfxReverbEngine* engine, int32_t line, int32_t rate);
void AudSfxReverbSetInputHighCut(AudSfxReverbEngine* engine, float g);
// The low shelf of `decibels` below `reference` hertz (b0, b1, b2, a1, a2; the feedback
// coefficients are stored negated, as the filter adds them).
void AudSfxLowShelfDesign(double decibels, double reference, int32_t rate, float coefficients[5]);
// Sets the low shelf; 0 decibels turns it off.
void AudSfxReverbSetLowShelf(AudSfxReverbEngine* engine, const float coefficients[5], float decibels);
void AudSfxReverbSetEarlyGain(AudSfxReverbEngine* engine, float gain);
void AudSfxReverbSetLateGain(AudSfxReverbEngine* engine, float gain);
void AudSfxReverbSetDecay(AudSfxReverbEngine* engine, int32_t line, float gain, float highCut);
void AudSfxReverbSetDiffusion(AudSfxReverbEngine* engine, float rotation, float outputFactor);

// Processes `frames` interleaved frames of `channels` from `in` into `out`; channels whose bit
// of `mask` is clear pass their input. `dry` scales the input added to every processed channel.
// `frames` must not pass the mono buffer's capacity.
void AudSfxReverbProcess(AudSfxReverbEngine* engine, const float* in, float* out, int32_t channels, uint32_t frames,
                         int32_t rate, float dry, uint32_t mask);
