// The inventory window, the floating dialog "Inventory" of the in-game view: the roster of the
// player's agents, the equipment panel of the selected one, the row of bag tabs with the trash and
// the panel of at most one open bag. Its bag tab row and trash are its own frame classes.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// No bag open.
const uint32_t INV_BAG_NONE = 21;
// The basic bags shown as tabs; the last takes only what can be worn.
const uint32_t INV_BAG_TABS = 5;
const uint32_t INV_BAG_EQUIPPABLE = 4;

// Children of the window: bag panel b is child b.
const uint32_t INV_CHILD_BAGS = 6;
const uint32_t INV_CHILD_EQUIPMENT = 7;
const uint32_t INV_CHILD_DIVIDER = 8;
const uint32_t INV_CHILD_ROSTER = 9;

// Control messages from the in-game view; 72 and 73 take the bag slot as the data pointer's value.
const uint32_t INV_MSG_OPEN_EQUIPPABLE = 70;  // another bag open: open the equippable bag instead
const uint32_t INV_MSG_REOPEN = 71;           // reopen the remembered bag
const uint32_t INV_MSG_OPEN_BAG = 72;
const uint32_t INV_MSG_TOGGLE_BAG = 73;

// Notifications to the in-game view.
const uint32_t INV_NOTIFY_BAG_OPENED = 6;    // value: the bag slot
const uint32_t INV_NOTIFY_BAG_CHOSEN = 7;    // a tab or bag key chose a bag
const uint32_t INV_NOTIFY_QUERY_HOLD = 8;    // value2: a word starting 0; non-zero holds the bag choice
const uint32_t INV_NOTIFY_EQUIP_SETS = 9;
const uint32_t INV_NOTIFY_PVP_ITEM = 10;

uint32_t InvProc(const FrameMsgHdr* hdr, void* data, void* result);

// The row of bag tabs, "Inventory-Bags". Control message 70 marks the tab of the open bag (the data
// pointer's value, INV_BAG_NONE for none). It tells the window of a tab clicked (6) or rested on by
// a drag (7), the bag slot as the value.
const uint32_t INV_BAGS_MSG_SET_OPEN = 70;
const uint32_t INV_BAGS_NOTIFY_CLICKED = 6;
const uint32_t INV_BAGS_NOTIFY_HOVERED = 7;
const uint32_t INV_BAGS_CHILD_TRASH = 5;
uint32_t InvBagsProc(const FrameMsgHdr* hdr, void* data, void* result);

// The trash: an item or empty bag dropped on it is destroyed once the player confirms.
const uint32_t INV_TRASH_CHILD_CONFIRM = 0;
uint32_t InvTrashProc(const FrameMsgHdr* hdr, void* data, void* result);
