// The vendor window's buy page: a merchant's goods, the selected one in a detail row with a
// quantity and its total price, the carried gold and a Buy button. Prices are the client's own
// reckoning from each item's value and the merchant's multiplier; the server checks the request.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of a row: its price; the quantity field (detail row only).
const uint32_t VN_BUY_ITEM_CHILD_GOLD = 4;
const uint32_t VN_BUY_ITEM_CHILD_QUANTITY = 5;

// The price of one unit of an item of vendor value `value` at price multiplier `multiplier`:
// twice the value times the multiplier, to the nearest gold. A price the multiplier makes
// negative, undefined or too large to pay is refused: false, and the largest price.
bool VnBuyUnitPrice(uint32_t value, float multiplier, uint32_t* price);

// The page's frame procedure; its create parameter is the offer (a CharCliDialogPriceList tail).
uint32_t VnBuyProc(const FrameMsgHdr* hdr, void* data, void* result);
// The procedure of the page's rows (VnItem rows with a price; style VN_PAGE_DETAIL_STYLE for the
// detail row). Message VN_ITEM_MSG_GET_QUANTITY is the detail row's alone.
uint32_t VnBuyItemProc(const FrameMsgHdr* hdr, void* data, void* result);
