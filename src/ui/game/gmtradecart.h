// The trade cart: up to seven item stacks offered in a trade between players, shown as item images
// under a summary of their names. The trade window has one cart for each side: the player fills
// their own by dragging items from the carried bags, the window fills the partner's from the game
// server's offer.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t GM_TRADE_CART_SLOTS = 7;

// Cart style: the cart starts disabled (shows the offer, takes nothing from the player).
const uint32_t GM_TRADE_CART_STYLE_DISABLED = 0x1000;

// A stack: the record of message 70 and of the notifications (by address).
struct GmTradeCartStack {
    uint32_t itemId;
    uint32_t quantity;
};

// Messages; 74 and 75 take their flag as data.
const uint32_t GM_TRADE_CART_MSG_ADD = 70;          // data: GmTradeCartStack; adds without notification
const uint32_t GM_TRADE_CART_MSG_CLEAR_ADDED = 71;  // forgets that the player added a stack
const uint32_t GM_TRADE_CART_MSG_EMPTY = 72;
const uint32_t GM_TRADE_CART_MSG_TAKE_OUT_LAST = 73;  // without notification
const uint32_t GM_TRADE_CART_MSG_SET_DISABLED = 74;
const uint32_t GM_TRADE_CART_MSG_SET_LOCKED = 75;  // a locked cart lets no stack out
// To its parent, with the GmTradeCartStack (by address) as value: the player added a stack; a
// stack was taken out.
const uint32_t GM_TRADE_CART_NOTIFY_ADDED = 6;
const uint32_t GM_TRADE_CART_NOTIFY_TAKEN_OUT = 7;

// Children, by code; the slots are the list's children 0 to 6.
const uint32_t GM_TRADE_CART_CHILD_SUMMARY = 0;
const uint32_t GM_TRADE_CART_CHILD_SLOTS = 1;
const uint32_t GM_TRADE_CART_CHILD_QUANTITY = 2;

// Drag operations: items from the bags (5 and 6, the latter may provide a bag), an item out of a
// cart slot (7, data: the item id).
const uint32_t GM_TRADE_CART_DRAG_BAG_ITEM = 5;
const uint32_t GM_TRADE_CART_DRAG_BAG_ITEM_ANY = 6;
const uint32_t GM_TRADE_CART_DRAG_CART_ITEM = 7;

uint32_t GmTradeCartProc(const FrameMsgHdr* hdr, void* data, void* result);

// A cart slot: an item image that the player presses, drags out and drops items on. It asks its
// cart through the notifications below (value: the record's address, answers written into it).
const uint32_t GM_TRADE_CART_SLOT_NOTIFY_IS_DISABLED = 6;  // uint32_t: the answer
const uint32_t GM_TRADE_CART_SLOT_NOTIFY_HOLDS = 7;        // GmTradeCartSlotHolds
const uint32_t GM_TRADE_CART_SLOT_NOTIFY_PUT = 8;          // value: the item to add, 0 removes the slot's
struct GmTradeCartSlotHolds {
    uint32_t itemId;
    uint32_t held;
};
uint32_t GmTradeCartSlotProc(const FrameMsgHdr* hdr, void* data, void* result);
