// Agent-view operations that the character client calls before the agent views have them. Each
// is interim: it logs its call at debug level and does nothing else.
#pragma once

#include <cstdint>

#include "engine/agent/agent.h"

// A gadget fires at a point, respectively waits for a key, on its launch and release triggers.
// Interim: the gadget views are not built; each logs its call at debug level.
void AvGadgetFireAt(uint32_t agent, const AgentPoint& position, float flightTime, uint32_t effect, uint32_t extra);
void AvGadgetWaitKey(uint32_t agent, uint32_t key, uint32_t value);
