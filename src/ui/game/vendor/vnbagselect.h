// The bag selector of the vendor pages that list the player's own items: a row of toggle buttons,
// one for the equipped items and one per backpack bag, that choose which groups the list shows.
// The bags' choices are remembered in the preferences; a bag slot without a bag has its button off.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The group of the equipped items; the bags are groups 0 to VN_BAG_SELECT_BAGS - 1. Each button's
// child code is its group.
const uint32_t VN_BAG_SELECT_GROUP_EQUIPPED = 21;
const uint32_t VN_BAG_SELECT_BAGS = 5;

// Selector style: the equipped items are shown from the start.
const uint32_t VN_BAG_SELECT_STYLE_EQUIPPED = 0x1000;

// Message of the selector: whether the group's button is checked (data: the group; result uint32_t).
const uint32_t VN_BAG_SELECT_MSG_IS_SHOWN = 70;
// What the selector tells its parent, with the group: it is to be shown, respectively hidden.
const uint32_t VN_BAG_SELECT_NOTIFY_SHOWN = 6;
const uint32_t VN_BAG_SELECT_NOTIFY_HIDDEN = 7;

// The preference flag that remembers whether bag `bag` (below VN_BAG_SELECT_BAGS) is shown; any
// other bag is a fatal assertion.
uint32_t VnBagShowPref(uint32_t bag);

uint32_t VnBagSelectProc(const FrameMsgHdr* hdr, void* data, void* result);
// A toggle button whose check glyph is the 32 x 32 picture of its group in its state, highlighted
// under the mouse.
uint32_t VnBagButtonProc(const FrameMsgHdr* hdr, void* data, void* result);
// Message of a bag button: the group it stands for (data: the group; the equipped group until told).
const uint32_t VN_BAG_BUTTON_MSG_SET_GROUP = 81;
// The image of group `group`'s button in a state: its picture (bags 1, 2 and 3 and the equipped
// group their own, every other bag the first) and the state's look within it.
uint32_t VnBagButtonImage(uint32_t group, bool enabled, bool checked, bool pushed);
