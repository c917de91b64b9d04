// Reverb environments blended from the sounds that select them, and the occlusion of 3D sounds.
//
// Interim: blending and occlusion are not built yet; nothing is sent.
#pragma once

#include <cstdint>

#include "engine/sound/snddev.h"

// Blends the registered sources into the current environment; with the listener update.
void SndEnvUpdate();
// Sends the default environment with its room effects silent.
void SndEnvResetReverb();
// Advances the reverb level's fade; once per frame before the occlusion updates.
void SndEnvUpdateLevel();
// Frees the environment table.
void SndEnvFreeTable();
// The start values of an occlusion record.
void SndOcclusionInit(SndOcclusion* occlusion);
// Updates `occlusion` of a sound at `position` with the category's `effects` level.
void SndOcclusionUpdate(const SndVector& position, int32_t effects, SndOcclusion* occlusion, float* factor,
                        uint32_t* nextTest);

class CSoundImp;
// Appends a record to the environment table (the reverb profile reader).
void SndEnvAppend(const SndEnvironment& environment);
// Registers `sound` as the newest source of its script's environment.
void SndEnvListAdd(CSoundImp* sound);
// Fades the reverb level to `level` (0..1) over `ms`.
void SndEnvSetLevel(float level, uint32_t ms);
