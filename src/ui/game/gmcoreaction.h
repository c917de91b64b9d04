// The core actions: what the player can do with another agent, the default action a click on it
// starts and the panel whose drop-down menu offers the others. The in-game view performs them when
// the player selects an agent; the target's status bar shows the panel.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Message of the panel; data: the agent id (0 clears the target).
const uint32_t GM_CORE_ACTION_MSG_SET_AGENT = 70;

// The core action panel. Interim: an empty frame.
uint32_t GmCoreActionProc(const FrameMsgHdr* hdr, void* data, void* result);

// The core action kinds 0..5; GM_CORE_ACTION_NONE when the agent offers none.
const uint32_t GM_CORE_ACTION_NONE = 6;
// The kind of the default action on `agent`. Interim: none.
uint32_t GmCoreActionGetKind(uint32_t agent);
// Starts the core action of `kind` on `agent`, as a single click when `singleClick`. Interim:
// nothing.
void GmCoreActionPerform(uint32_t kind, uint32_t agent, bool singleClick);
