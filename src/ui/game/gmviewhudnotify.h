// The in-game view's part of its heads-up panels' notifications: the level progress tip opens the
// deck builder, the trade button asks to trade with the current target. Called by the view's
// notifications.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Published by the trade button {agent}: a trade request with the agent.
const uint32_t UI_MSG_TRADE_REQUEST = 0x100001A0;

// The level progress bar's and the trade button's notifications; whether it was one of them.
bool GmViewHudNotify(uint32_t view, const FrameNotifyRecord& notify);
