// Reverb environments and the occlusion of 3D sounds. The environment the device applies to every
// sound is blended from the environments that the scripts of up to four playing sounds selected,
// each weighted by its sound's volume, and sent only when it changes. Every 3D sound carries an
// occlusion record: every 1.5 to 2 seconds a line of sight from the listener's ear decides whether
// it is heard through an obstacle, and its occlusion level glides toward the new target. Game
// thread only, within SndUpdate.
#pragma once

#include <cstdint>

#include "sound/snddev.h"

class CSoundImp;

// The occlusion record's values the sound system sets.
const uint32_t SND_OCCLUSION_EFFECTS = 2;  // and 3
const uint32_t SND_OCCLUSION_LEVEL = 8;

// Appends a record to the environment table (the reverb profile reader; a second load appends).
void SndEnvAppend(const SndEnvironment& environment);
// The environment table and its count.
const SndEnvironment* SndEnvGetTable();
uint32_t SndEnvGetCount();
// Frees the environment table.
void SndEnvFreeTable();

// Registers `sound` as the newest source of the environment its script selected.
void SndEnvListAdd(CSoundImp* sound);
// Blends the oldest four sources into the current environment and sends it when it changed (and
// reverb is on); an environment index outside the table is skipped.
void SndEnvUpdate();
// Makes the default environment, room effects silent, current and sends it.
void SndEnvResetReverb();
// The environment last blended or reset.
const SndEnvironment& SndEnvGetCurrent();

// Fades the reverb level to `level` (0..1) over `ms`.
void SndEnvSetLevel(float level, uint32_t ms);
// Once per frame before the occlusion updates: advances the reverb level's fade and starts the
// frame's count of line-of-sight tests.
void SndEnvUpdateLevel();

// The start values of an occlusion record.
void SndOcclusionInit(SndOcclusion* occlusion);
// Updates `occlusion` of a sound at `position` with its category's `effects` level; `factor` is
// the target the level glides to and `nextTest` the sound clock of its next test (0: never tested).
void SndOcclusionUpdate(const SndVector& position, int32_t effects, SndOcclusion* occlusion, float* factor,
                        uint32_t* nextTest);
