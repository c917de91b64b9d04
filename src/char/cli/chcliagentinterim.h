// Agent-view operations that the character client calls before the agent views have them. Each
// is interim: it logs its call at debug level and does nothing else.
#pragma once

#include <cstdint>

#include "engine/agent/agent.h"

// Mannequins of the agent views (character creation and the stylist): built from appearance
// data, removed, and placed at a position facing a direction.
void AvMannequinCreate(uint32_t index, uint32_t a, uint32_t b, const uint32_t* words, const uint32_t* halves,
                       const uint32_t* bytes);
void AvMannequinRemove(uint32_t index);
void AvMannequinPlace(uint32_t index, const float* position, const float* facing);

// A gadget fires at a point, respectively waits for a key, on its launch and release triggers.
// Interim: the gadget views are not built; each logs its call at debug level.
void AvGadgetFireAt(uint32_t agent, const AgentPoint& position, float flightTime, uint32_t effect, uint32_t extra);
void AvGadgetWaitKey(uint32_t agent, uint32_t key, uint32_t value);
