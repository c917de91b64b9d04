// The trade window: the player's view over the one trade with another player that the trade
// client (client/trade/tradecli.h) keeps. It shows both offers, sends the player's changes one request at
// a time and follows the server's answers. The in-game view opens it as a floating dialog when a
// trade starts.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create parameter.
struct GmTradeCreate {
    uint32_t partnerRequested;  // non-zero: the partner asked, the window opens with the prompt
    uint32_t partnerPlayer;
};

// Children, by code.
const uint32_t GM_TRADE_CHILD_MODIFY = 0;
const uint32_t GM_TRADE_CHILD_CANCEL = 1;
const uint32_t GM_TRADE_CHILD_ACCEPT = 2;
const uint32_t GM_TRADE_CHILD_PARTNER_HEADING = 3;
const uint32_t GM_TRADE_CHILD_PARTNER_STATUS = 4;
const uint32_t GM_TRADE_CHILD_WARN_MODIFIED = 5;
const uint32_t GM_TRADE_CHILD_PLAYER_HEADING = 6;
const uint32_t GM_TRADE_CHILD_PARTNER_CART = 7;
const uint32_t GM_TRADE_CHILD_PLAYER_CART = 8;
const uint32_t GM_TRADE_CHILD_PARTNER_GOLD = 9;
const uint32_t GM_TRADE_CHILD_PLAYER_GOLD = 10;
const uint32_t GM_TRADE_CHILD_CONFIRM = 11;
const uint32_t GM_TRADE_CHILD_PROMPT = 12;
const uint32_t GM_TRADE_CHILD_DECLINE = 13;
const uint32_t GM_TRADE_CHILD_VIEW = 14;

// Messages: 70 presses the View button of the prompt (when it is there); 71 answers (result:
// uint32_t) 1 past the prompt; 72 answers the partner's player id.
const uint32_t GM_TRADE_MSG_PRESS_VIEW = 70;
const uint32_t GM_TRADE_MSG_IS_PAST_PROMPT = 71;
const uint32_t GM_TRADE_MSG_GET_PARTNER = 72;

// To the view: the trade ended (cancelled or completed) past the prompt; the player left the
// prompt for the trade itself.
const uint32_t GM_TRADE_NOTIFY_ENDED = 6;
const uint32_t GM_TRADE_NOTIFY_VIEWED = 7;

uint32_t GmTradeProc(const FrameMsgHdr* hdr, void* data, void* result);
