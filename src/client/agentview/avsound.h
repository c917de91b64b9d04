// The agent sounds: footsteps chosen by terrain tile type, step type and foot from the model's own
// sound lists; armour rustle; impact sounds chosen by the attacker's sound class and the struck
// character's equipment, with a crowd sound when many impacts happen in a short time; projectile
// flight sounds; scripted hits; effect sounds. The character view decides when to call them;
// every sound goes to the sound system. Started and ended with the agent views of a map; main
// thread only. A position is a world point; `listener` marks the controlled character's sounds.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/model/model.h"
#include "sound/sound.h"

// Builds the impact sound table; frees it.
void AvSoundStartup();
void AvSoundShutdown();
// The impact sound file of sound group `group` (1..7) and target bit `bit`, or null.
const wchar_t* AvSoundFindImpactFile(uint32_t group, uint32_t bit);

// A random one of the model's sound files under `key`, or null.
const wchar_t* AvSoundPickModelFile(HModel model, uint32_t key);
// Plays `name` once at `position`; the caller releases the handle.
HSound AvSoundPlay(const wchar_t* name, const Vec3& position, bool listener);
// Plays the model's sound of size `size` (0..5) at `position`, or returns null.
HSound AvSoundPlayModelSound(HModel model, uint32_t size, const Vec3& position, bool listener);
// Plays effect sound `effect` (0, the only one) at `position`.
void AvSoundPlayEffect(uint32_t effect, const Vec3& position, bool listener);

// The model sound key of a footfall of `foot` (0, 1) with step type `step` (0 counts as 2) on tile
// type `tile` (from 1); 0 for combinations past the table.
uint32_t AvSoundFootstepKey(uint32_t foot, uint32_t step, uint32_t tile);
void AvSoundPlayFootstep(HModel model, uint32_t foot, uint32_t step, uint32_t tile, const Vec3& position,
                         bool listener);
// The armour rustle file of set `set` (0, 1) for the equipment `targetBits`, 0 for none.
uint32_t AvSoundArmorFoleyFile(uint32_t set, uint32_t targetBits);
void AvSoundPlayArmorFoley(uint32_t set, uint32_t targetBits, const Vec3& position, bool listener);

// The sound class of damage type `damageType`.
uint32_t AvSoundGetSoundClass(uint32_t damageType);
// The impact of a blow of sound class `soundClass` (0..14) by `model` on equipment `targetBits`
// (not 0): the crowd sound now and then while impacts are frequent, then the file of one of the
// bits at random.
void AvSoundPlayImpact(HModel model, uint32_t soundClass, uint32_t targetBits, const Vec3& position, float distance,
                       bool flag1, bool flag2, bool listener);
// The impact file of sound class `soundClass` and the single target bit `bit`, model files first
// for class 0; null for none.
const wchar_t* AvSoundImpactFile(HModel model, uint32_t soundClass, uint32_t bit);
void AvSoundPlayScriptedHit(uint32_t soundClass, uint32_t targetBits, int32_t value, const Vec3& position,
                            bool listener);
void AvSoundPlayProjectile(float flightSeconds, const Vec3& from, const Vec3& to, bool listener);

// For tests: the impacts counted in the last six seconds.
uint32_t AvSoundTestImpactCount();
