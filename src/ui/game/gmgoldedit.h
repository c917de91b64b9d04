// The gold edit: an amount typed or stepped as platinum and gold, kept between a minimum and a
// maximum. With a style it follows the gold the character may deposit, withdraw or spend. The
// storage, trade and guild windows and the gold split dialog embed it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Styles: the maximum is what may be deposited, withdrawn, or the carried gold.
const uint32_t GM_GOLD_EDIT_STYLE_DEPOSIT = 0x1000;
const uint32_t GM_GOLD_EDIT_STYLE_WITHDRAW = 0x2000;
const uint32_t GM_GOLD_EDIT_STYLE_CARRIED = 0x4000;

// Messages: 70 (data: flag) follows the gold messages its style needs, or stops; 71 and 72 answer
// the value and the maximum (result: uint32_t); 73 (data: amount) sets the value, clamped; 74 takes
// the maximum (the minimum when that is higher); 75 and 76 (data: amount) set the maximum and the
// minimum. 73 to 76 notify nothing.
const uint32_t GM_GOLD_EDIT_MSG_SUBSCRIBE = 70;
const uint32_t GM_GOLD_EDIT_MSG_GET_VALUE = 71;
const uint32_t GM_GOLD_EDIT_MSG_GET_MAXIMUM = 72;
const uint32_t GM_GOLD_EDIT_MSG_SET_VALUE = 73;
const uint32_t GM_GOLD_EDIT_MSG_TAKE_MAXIMUM = 74;
const uint32_t GM_GOLD_EDIT_MSG_SET_MAXIMUM = 75;
const uint32_t GM_GOLD_EDIT_MSG_SET_MINIMUM = 76;

// Notifications to its parent: the value changed (value: it), the maximum changed (value: it),
// the maximum fell below the minimum.
const uint32_t GM_GOLD_EDIT_NOTIFY_VALUE = 6;
const uint32_t GM_GOLD_EDIT_NOTIFY_MAXIMUM = 7;
const uint32_t GM_GOLD_EDIT_NOTIFY_BELOW_MINIMUM = 8;

// Children, by code.
const uint32_t GM_GOLD_EDIT_CHILD_GOLD = 0;
const uint32_t GM_GOLD_EDIT_CHILD_PLATINUM = 1;
const uint32_t GM_GOLD_EDIT_CHILD_GOLD_ICON = 2;
const uint32_t GM_GOLD_EDIT_CHILD_PLATINUM_ICON = 3;
const uint32_t GM_GOLD_EDIT_CHILD_GOLD_SPINNER = 4;
const uint32_t GM_GOLD_EDIT_CHILD_PLATINUM_SPINNER = 5;

uint32_t GmGoldEditProc(const FrameMsgHdr* hdr, void* data, void* result);
