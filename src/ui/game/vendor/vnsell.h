// The vendor window's sell page: the player's own items, the selected one in a detail row with
// the quantity to sell and what the merchant pays, and a Sell button. Items the player may miss
// (equipped, in a weapon set, customised, or flagged so) are sold only after a question.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of a row: what the shown quantity fetches; the stack's quantity (list rows); the
// quantity to sell (detail row).
const uint32_t VN_SELL_ITEM_CHILD_GOLD = 4;
const uint32_t VN_SELL_ITEM_CHILD_QUANTITY_TEXT = 5;
const uint32_t VN_SELL_ITEM_CHILD_QUANTITY = 6;
// The page's question before a sale.
const uint32_t VN_SELL_CHILD_CONFIRM = 6;

// What the merchant pays for `quantity` of an item of vendor value `value`: the value as a
// single-precision number times the quantity. A price past 32 bits is refused: false, and the
// largest price.
bool VnSellPrice(uint32_t value, uint32_t quantity, uint32_t* price);

// Whether selling the item asks first.
bool VnSellNeedsConfirmation(uint32_t itemId);

// The page's frame procedure; its create parameter is the offer.
uint32_t VnSellProc(const FrameMsgHdr* hdr, void* data, void* result);
// The procedure of the page's rows (VnItem rows with a price; style VN_PAGE_DETAIL_STYLE for the
// detail row). Message VN_ITEM_MSG_GET_QUANTITY is the detail row's alone.
uint32_t VnSellItemProc(const FrameMsgHdr* hdr, void* data, void* result);
