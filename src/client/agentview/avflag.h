// Party flags: up to AV_FLAGS ground markers that the interface places at world points, each
// shown as an endless ghost effect. Main thread only.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"

struct Ghost;

const uint32_t AV_FLAGS = 8;

// Shows flag `flag` on the ground under `point`, removing its earlier marker; while the views are
// suspended the flag only goes. A flag of AV_FLAGS or more, a point that is not finite, or a call
// without a current map is logged and ignored.
void AvFlagSet(uint32_t flag, const AgentPoint& point);
void AvFlagClear(uint32_t flag);
// Forgets the flags; the ghost module's shutdown, which runs first, has ended their ghosts.
void FlagShutdown();
// For tests: the ghost of flag `flag` (below AV_FLAGS), or null.
Ghost* AvFlagTestGhost(uint32_t flag);
