// The sound system's internal layer: what the sound modules (cache, sounds, scripts, music,
// decode thread, devices) read of the sound API's global state. The decode thread reads the
// device, the frame time, the hardware mode, the quality row and the listener without locks.
#pragma once

#include <cstdint>

#include "base/rtl/random.h"
#include "sound/snddev.h"
#include "sound/sound.h"

// One row of the quality presets, seven words.
struct SndQualityPreset {
    uint32_t decodeTasks;          // in-memory decodes that may run at once
    uint32_t categoryPeriodMs;     // period of category updates, fades and envelopes
    uint32_t listenerPeriodSwMs;   // listener period in software mode
    uint32_t listenerPeriodHwMs;   // listener period in hardware modes
    uint32_t mp3FramesPerService;  // read by the decode thread
    float listenerMoveSq;          // squared move the listener must exceed
    float listenerTurnCos;         // cosine the listener's turn must fall below
};
static_assert(sizeof(SndQualityPreset) == 7 * 4, "a preset row is seven words");

// A timed fade of one type's volume scale, and of the reverb level.
struct SndTypeScale {
    float master;        // master volume factor
    float start;         // value at the fade's start
    float target;        // value at its end
    uint32_t startTime;  // ms
    uint32_t endTime;    // ms
    int32_t scaleDb;     // current scale in millibels
    int active;
};

// Hardware modes: 0 sounds in hardware, 1 only 3D sounds in hardware, 2 software.
const uint32_t SND_HW_MODE_FULL = 0;
const uint32_t SND_HW_MODE_3D = 1;
const uint32_t SND_HW_MODE_SOFTWARE = 2;

// The current device: the null device until SndInitialize succeeds and after SndShutdown.
CSndDevice* SndGetDevice();
bool SndIsNullDevice();
void* SndGetWindow();
// The clock of the current update and its elapsed time (at most 200 ms).
uint32_t SndGetTime();
uint32_t SndGetFrameTime();
float SndGetFrameSeconds();
void SndGetListener(SndVector* position, SndVector* facing);
uint32_t SndGetHardwareMode();
float SndGetLoadFactor();
// The squared distance beyond which a 3D sound is inaudible, and the squared maximum factor.
float SndGetCullDistanceSq();
float SndGetMaxFactorSq();
const SndQualityPreset* SndGetPreset();
uint32_t SndGetVoiceLimit();
// Marks the 3D state dirty: the next update sends the listener and allocates 3D voices.
void SndSetUpdate3d();
// Whether sounds are audible: the game is in front, or plays in the background.
bool SndIsAudible();
// The Park-Miller generator of the sound scripts.
RandomMinStd* SndGetRandom();
// The six words handed to the adaptive-music library when music starts.
int32_t* SndGetMusicParamBlock();

// Type fades; the reverb level is the sixth record.
const uint32_t SND_SCALE_REVERB = SND_NUM_TYPES;
SndTypeScale* SndGetTypeScale(uint32_t index);
void SndTypeScaleStart(SndTypeScale* scale, float target, uint32_t ms);
void SndTypeScaleUpdate(SndTypeScale* scale);

// --- For tests only ---
// Replaces the executive's clock for SndUpdate; null restores it.
void SndTestSetClock(uint32_t (*clock)());
// Makes SndInitialize start `device` where it would start the mute device; null restores it.
void SndTestSetMuteDevice(CSndDevice* device);
// Sets the load factor, as if the voices' use had driven it there.
void SndTestSetLoadFactor(float factor);
