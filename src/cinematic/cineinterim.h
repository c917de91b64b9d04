// Agent-view and screen-effect operations that the cut-scene player calls before those modules
// have them. Each is interim: it does the least the caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

#include "engine/agent/agent.h"
#include "engine/sound/sound.h"

// A character view's lip movement with `sound`, and its end. Interim: nothing moves.
void AvCharLipSyncStart(AgentId agent, HSound sound);
void AvCharLipSyncStop(AgentId agent);

// The screen effect's first value and its levels pass. Interim: nothing changes.
void PostProcEffectSetValue(float value);
void PostProcEffectSetLevels(float amount, float scale);
