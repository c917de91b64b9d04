// The in-game view's part of target changes: the trade button that offers a trade with the target,
// the hover agent and the camera's look-at that follow the target, and a game master's examine mode,
// in which every new target is examined on the game server. Called by the view's routing.
#pragma once

#include <cstdint>

// Whether `agent` is one the player may trade with: another player's character, not of another
// team.
bool GmViewIsTradePartner(uint32_t agent);
// UI message 0x10000020 {target, changed, automatic target, changed, manual target, changed}.
bool GmViewTargetChanged(uint32_t view, uint32_t msgId, void* data);
// UI message 0x10000192 (no payload): a game master switches examine mode on or off and reads so in
// the chat; for anybody else it is logged and ignored.
bool GmViewExamineToggle(uint32_t view, uint32_t msgId, void* data);
// UI message 0x10000191 (no payload): a game master examines the current target once.
bool GmViewExamineTarget(uint32_t view, uint32_t msgId, void* data);
// Ends examine mode unless the player is a game master (the player's flags changed).
void GmViewExamineCheckRights();
