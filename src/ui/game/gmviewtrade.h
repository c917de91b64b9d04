// The in-game view's part of player trades: the request to trade with an agent's player (the trade
// button's and the core actions'), the end of a trade that it remembers, and the warning an item
// dropped while trading, or soon after, asks with. Called by the view's routing, its dialogs' and
// its drops.
#pragma once

#include <cstdint>

// How long after a trade an item dropped still asks first.
const uint32_t GM_VIEW_TRADE_CALM_MS = 60000;

// UI message 0x100001A0 (the agent, by address): with the trade window open, the same partner's
// prompt is answered (its view opens); another player's trade is closed and cancelled first.
// An agent that left or has no player is logged and ignored.
bool GmViewTradeRequested(uint32_t view, uint32_t msgId, void* data);
// The trade window's notification that a trade past its prompt ended.
void GmViewTradeEnded();
// The text id of the warning a single item dropped now asks first with, 0 for none: a trade past
// its prompt, or one that ended less than GM_VIEW_TRADE_CALM_MS ago.
uint32_t GmViewTradeDropWarning(uint32_t view);
