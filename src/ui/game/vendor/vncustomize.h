// The vendor window's customize page: the player's items that may still be customised, the
// selected one in a detail row with the vendor's fee, and a Customize button that pays the fee.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of a row: the fee (detail row); the customised mark (list rows).
const uint32_t VN_CUSTOMIZE_ITEM_CHILD_GOLD = 4;
const uint32_t VN_CUSTOMIZE_ITEM_CHILD_CUSTOMIZED = 5;
// Message of a row: the fee (data: the fee itself).
const uint32_t VN_CUSTOMIZE_ITEM_MSG_SET_FEE = 77;

// Whether the page's list hides the item: it is not customizable, or customised already.
uint32_t VnCustomizeIsHidden(uint32_t itemId, uint32_t userWord);

// The page's frame procedure; its create parameter is the offer, whose head word is the fee.
uint32_t VnCustomizeProc(const FrameMsgHdr* hdr, void* data, void* result);
// The procedure of the page's rows (VnItem rows; style VN_PAGE_DETAIL_STYLE for the detail row,
// which tells the page with VN_ITEM_NOTIFY_ACTION_ALLOWED whether the item can be customised).
uint32_t VnCustomizeItemProc(const FrameMsgHdr* hdr, void* data, void* result);
