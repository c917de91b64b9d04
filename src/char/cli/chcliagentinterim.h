// Agent-view operations that the character client calls before the agent views have them. Each
// is interim: it logs its call at debug level and does nothing else.
#pragma once

#include <cstdint>

void AvCharSetTagValue(uint32_t agent, uint32_t value);

// Mannequins of the agent views (character creation and the stylist): built from appearance
// data, removed, and placed at a position facing a direction.
void AvMannequinCreate(uint32_t index, uint32_t a, uint32_t b, const uint32_t* words, const uint32_t* halves,
                       const uint32_t* bytes);
void AvMannequinRemove(uint32_t index);
void AvMannequinPlace(uint32_t index, const float* position, const float* facing);

// Runs `func` after the agent-view events queued before it. Interim: runs it at once (no agent-view
// event is ever queued yet).
void AvEventSequence(void (*func)());

// The kinds of floating number the agent views show over an agent: experience, and faction points
// of faction types 0 to 3 from CHAR_FLOATING_FACTION on.
const uint32_t CHAR_FLOATING_EXPERIENCE = 0;
const uint32_t CHAR_FLOATING_FACTION = 1;

// Shows `value` of `kind` floating over `agent`. Interim: logs it at debug level.
void AvCharShowFloatingNumber(uint32_t agent, uint32_t kind, uint32_t value);
// Runs `func` once after the current update. Interim: runs it at once.
void AvDeferCall(void (*func)());

// The agent views' camera follows `agent`, respectively map marker `marker`, and posts its
// notice. Interim: logs it at debug level.
void AvObserveFollowAgent(uint32_t agent);
void AvObserveFollowMarker(uint32_t marker);
