// Agent-view and screen-effect operations that the cut-scene player calls before those modules
// have them. Each is interim: it does the least the caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

#include "engine/agent/agent.h"
#include "engine/sound/sound.h"

// Agent views: their cinematic mode on and off. Interim: nothing changes.
void AvBeginCinematic();
void AvEndCinematic();

// A character view's lip movement with `sound`, and its end. Interim: nothing moves.
void AvCharLipSyncStart(AgentId agent, HSound sound);
void AvCharLipSyncStop(AgentId agent);

// Fades a character view's opacity to `opacity` (0 to 1) over `ms` (0: at once). Interim: none.
void AvCharSetOpacity(AgentId agent, float opacity, uint32_t ms);

// Non-zero `hide` puts the held items away, 0 takes them up again. Interim: nothing changes.
void AvCharHideHeldItems(AgentId agent, uint32_t hide);

// Plays `animation` once or as a loop from `offset` (0: a random one), or stops the loop.
// Interim: nothing plays.
void AvCharAnimate(AgentId agent, uint32_t animation, uint32_t loop, uint32_t offset);
void AvCharStopLoop(AgentId agent);

// The screen effect's first value and its levels pass. Interim: nothing changes.
void PostProcEffectSetValue(float value);
void PostProcEffectSetLevels(float amount, float scale);
