// The in-game view's answer to a change of the local player's flags (game master, observer and the
// others the mission client keeps): what the view offers follows what the player may now do.
// Called by the view's routing.
#pragma once

#include <cstdint>

// UI message 0x1000008A (no payload): the keys are registered anew, the start menu's floating icons
// made anew, and examine mode ends for a player who is no longer a game master.
bool GmViewPlayerFlagsChanged(uint32_t view, uint32_t msgId, void* data);
